#include "platform/backends/sdl/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <link.h>
#endif
#if defined(__EMSCRIPTEN__)
#include "platform/backends/web/browser_loop.hpp"
#elif defined(__linux__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "platform/backends/sdl/mixer_audio.hpp"
#include "platform/backends/sdl/sdl_painter.hpp"
#include "platform/backends/sdl/software_target.hpp"

namespace loaf {
namespace {

// With no display SDL quietly falls back to drawing off screen, and the game would play where nobody can
// see it. Off-screen drawing is only taken when asked for by name (the tests ask for "dummy").
bool onADisplay(std::string& error) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint("SDL_VIDEODRIVER");
  if (!driver || (asked && *asked)) return true;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  error =
      "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); play it with "
      "--headless, or in a virtual display: xvfb-run -a loaf";
  return false;
}

// On phones and tablets losing the focus means another app is in front; on the desktop it only means
// the player clicked elsewhere, and the game goes on.
#if defined(__ANDROID__) || defined(__IPHONEOS__)
constexpr bool kFocusMeansAway = true;
constexpr bool kPhoneOrTablet = true;
#else
constexpr bool kFocusMeansAway = false;
constexpr bool kPhoneOrTablet = false;
#endif

// In a browser page the keys are the browser's own (F5 reloads the page, F12 shows its tools, the
// back key goes back), and "terminating" is only the page being left: it may come back from the back-forward
// cache, and the preferences are kept as they change, so the game plays on rather than shutting itself down.
#ifdef __EMSCRIPTEN__
constexpr bool kInAPage = true;
#else
constexpr bool kInAPage = false;
#endif

// Keeps every library loaded so far mapped until the process ends. When the window closes, SDL unloads
// the GL library, and with it the system's GL driver (Mesa's, swrast_dri.so under Xvfb), and D-Bus.
// Those keep a few blocks in their globals to the end; unmapped, their globals are gone, so the leak
// check at exit finds the blocks held by nothing and reports them as lost, in no library it can name.
// Kept mapped, the blocks are held as any library's globals are: nothing is lost, nothing reported.
void keepLibrariesLoaded() {
#if defined(__GLIBC__)
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  // Only libraries already loaded are touched; the handles are never closed.
  for (const std::string& name : names) (void)dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace

bool SdlHost::startVideo(std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Mouse and touch arrive once each, never translated into one another.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The game is drawn for a landscape screen; phones and tablets may turn it either way up.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start the video: ") + SDL_GetError();
    return false;
  }
  if (!onADisplay(error)) {
    SDL_Quit();
    return false;
  }
  return true;
}

std::unique_ptr<SdlHost> SdlHost::open(const WindowSettings& s, std::string& error) {
  if (!startVideo(error)) return nullptr;
  std::unique_ptr<SdlHost> host(new SdlHost());
  if (s.audio) {
    host->audio_ = s.audio;
  } else {
    host->ownAudio_ = std::make_unique<DeferredAudio>();
    host->audio_ = host->ownAudio_.get();
  }
  host->soundDir_ = s.soundDir;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.fullscreen || kPhoneOrTablet) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  host->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width,
                                   s.height, flags);
  if (!host->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(host->window_, 320, 240);
  host->renderer_ =
      SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
#ifdef __EMSCRIPTEN__
  // Without WebGL the page draws in software, into a picture the window's size in CSS pixels that SDL
  // copies to the canvas's top left corner: the canvas must be that size too (not the screen's pixels),
  // or the picture fills a quarter of a high-density screen while taps map to all of it.
  if (!host->renderer_) {
    SDL_DestroyWindow(host->window_);
    host->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width,
                                     s.height, flags & ~SDL_WINDOW_ALLOW_HIGHDPI);
    if (!host->window_) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return nullptr;
    }
    std::fprintf(stderr, "Field to Loaf: no WebGL here; drawing in software\n");
  }
#else
  if (!host->renderer_) host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_PRESENTVSYNC);
#endif
  if (!host->renderer_) host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!host->renderer_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(host->renderer_, &info) == 0)
    host->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  host->paced_ = s.paced;
  host->openUrl_ = s.openUrl;
  host->painter_ = std::make_unique<SdlPainter>(host->renderer_, s.artDir, s.fontFile);
  host->painter_->useQueue(s.rasters);
  host->painter_->useCache(s.rasterCache);
  keepLibrariesLoaded();
  host->lastPresent_ = host->now();
  return host;
}

SdlHost::~SdlHost() {
  if (audio_) {
    // The libraries the audio device brought in (opened on its own thread) are kept mapped too.
    audio_->mixer(true);
    keepLibrariesLoaded();
    audio_->close();
  }
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlHost::translate(const void* raw, AppEvent& out) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  using K = PointerEvent::Kind;
  auto pointer = [&](RawPointer::Device device, K kind, float x, float y, std::int64_t finger) {
    out.kind = AppEvent::Kind::pointer;
    out.pointer = {device, kind, finger, x, y};
    return true;
  };
  auto lifecycle = [&](AppEvent::Kind kind, unsigned reason) {
    out.kind = kind;
    out.reason = reason;
    return true;
  };
  switch (e.type) {
    case SDL_QUIT:
      out.kind = AppEvent::Kind::quit;
      return true;
    case SDL_APP_TERMINATING:
      if (kInAPage) return false;
      out.kind = AppEvent::Kind::quit;
      return true;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      return lifecycle(AppEvent::Kind::hide, AppEvent::background);
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      return lifecycle(AppEvent::Kind::show, AppEvent::background);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          return lifecycle(AppEvent::Kind::hide, AppEvent::window);
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          return lifecycle(AppEvent::Kind::show, AppEvent::window);
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return kFocusMeansAway && lifecycle(AppEvent::Kind::hide, AppEvent::focus);
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return kFocusMeansAway && lifecycle(AppEvent::Kind::show, AppEvent::focus);
        default:
          return false;
      }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      float sx = 1, sy = 1;
      windowPerPixel(sx, sy);
      return pointer(RawPointer::Device::mouse, e.type == SDL_MOUSEBUTTONDOWN ? K::down : K::up,
                     static_cast<float>(e.button.x) / sx, static_cast<float>(e.button.y) / sy, 0);
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      float sx = 1, sy = 1;
      windowPerPixel(sx, sy);
      return pointer(RawPointer::Device::mouse, K::move, static_cast<float>(e.motion.x) / sx,
                     static_cast<float>(e.motion.y) / sy, 0);
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      int w = 0, h = 0;
      drawableSize(w, h);
      const K kind = e.type == SDL_FINGERDOWN ? K::down : (e.type == SDL_FINGERUP ? K::up : K::move);
      return pointer(RawPointer::Device::finger, kind, e.tfinger.x * static_cast<float>(w),
                     e.tfinger.y * static_cast<float>(h), static_cast<std::int64_t>(e.tfinger.fingerId));
    }
    case SDL_KEYDOWN:
      if (e.key.repeat) return false;
      if (kInAPage) return false;
      out.kind = AppEvent::Kind::key;
      switch (e.key.keysym.sym) {
        case SDLK_F1:
          out.key = AppEvent::Key::overlay;
          return true;
        case SDLK_F5:
          out.key = AppEvent::Key::reload;
          return true;
        case SDLK_F12:
          out.key = AppEvent::Key::screenshot;
          return true;
        case SDLK_AC_BACK:  // the phone's back button leaves the game
          out.kind = AppEvent::Kind::quit;
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

bool SdlHost::poll(AppEvent& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (translate(&e, out)) return true;
  }
  return false;
}

bool SdlHost::wait(AppEvent& out) {
  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    if (translate(&e, out)) return true;
  }
  SDL_Delay(10);  // waiting failed: the loop comes back here, so at least never spin
  return false;
}

double SdlHost::now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlHost::drawableSize(int& w, int& h) {
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
}

void SdlHost::windowPerPixel(float& sx, float& sy) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  drawableSize(dw, dh);
  sx = dw > 0 ? static_cast<float>(ww) / static_cast<float>(dw) : 1.0f;
  sy = dh > 0 ? static_cast<float>(wh) / static_cast<float>(dh) : 1.0f;
  if (sx <= 0) sx = 1;
  if (sy <= 0) sy = 1;
}

Painter& SdlHost::beginFrame(const Viewport& vp) {
  frameBegan_ = now();
  int w = 0, h = 0;
  drawableSize(w, h);
  // Only bars around the play area need clearing here; the painter fills the play area itself.
  if (vp.x != 0 || vp.y != 0 || vp.width != w || vp.height != h) {
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect r{vp.x, vp.y, vp.width, vp.height};
  SDL_RenderSetViewport(renderer_, &r);
  return *painter_;
}

bool SdlHost::screenshot(const std::string& file, std::string& error) {
  SDL_Rect vp;
  SDL_RenderGetViewport(renderer_, &vp);
  Image img;
  img.width = vp.w;
  img.height = vp.h;
  img.rgba.resize(static_cast<std::size_t>(vp.w) * static_cast<std::size_t>(vp.h) * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), vp.w * 4) != 0) {
    error = SDL_GetError();
    return false;
  }
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return writePng(img, file, error);
}

void SdlHost::present() {
  SDL_RenderPresent(renderer_);
  // Without raster threads the drawings to come are made here, in what the frame leaves of its share
  // of a sixtieth of a second, and always a little: enough that the next scene's are ready before it
  // shows, never so much at once that the page stops answering. On a machine so slow that the frame
  // alone nears a tenth of a second, only a sliver, so that the slice does not take it over.
  if (painter_->rastersInSlices()) {
    constexpr double kFrameShare = 0.016, kLeast = 0.006, kMost = 0.012;
    constexpr double kSlowFrame = 0.085, kSliver = 0.002;
    const double busy = now() - frameBegan_;
    const double slice = std::clamp(kFrameShare - busy, kLeast, kMost);
    painter_->rasterAhead(std::min(slice, std::max(kSliver, kSlowFrame - busy)));
  }
  // SDL rewrites every finger position, as it is queued, into the renderer's viewport of that moment.
  // Between frames, when the system queues its events, the viewport is the whole drawable again, so a
  // finger arrives over the whole drawable as the mouse does, and the loop takes the bars off once.
  SDL_RenderSetViewport(renderer_, nullptr);
  // The device starts opening after the first frame: on one core its thread (and the libraries it
  // loads) would share the core with the window's opening and put the first frame off. The sound
  // starts as soon as the device is open.
  startAudio();
  audio_->mixer(false);
  if (!vsync_ && paced_ && !kInAPage) {
    // No vertical sync to pace us (a page is paced by the browser's animation frames): keep to about 60
    // frames a second rather than spin.
    const double next = lastPresent_ + 1.0 / 60.0;
    const double left = next - now();
    if (left > 0) SDL_Delay(static_cast<Uint32>(left * 1000.0));
  }
  lastPresent_ = now();
}

AudioOut& SdlHost::audio() {
  return *audio_;
}

void SdlHost::startAudio() {
  if (audioStarted_) return;
  audioStarted_ = true;
  audio_->open(soundDir_);
}

MixerAudio* SdlHost::mixer() {
  startAudio();
  return audio_->mixer(true);
}

void SdlHost::openUrl(const std::string& url, std::function<void(bool)> done) {
  if (openUrl_) {
    const bool stood = openUrl_(url);
    if (done) done(stood);
    return;
  }
  std::string why;
  bool opened = false;
#if defined(__EMSCRIPTEN__)
  // The page learns only inside the gesture of a touch whether the browser lets it open: `done` hears later.
  openInPage(url, std::move(done));
  return;
#elif defined(__linux__)
  // xdg-open hands the page to the desktop's browser and ends, with a status other than 0 when it
  // could not (no browser, no desktop); SDL_OpenURL would not say. One still running after a second
  // is running the browser itself: the page is opening.
  for (auto it = openers_.begin(); it != openers_.end();) {
    it = ::waitpid(*it, nullptr, WNOHANG) == 0 ? it + 1 : openers_.erase(it);
  }
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "xdg-open", &quiet, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    why = std::string("cannot start xdg-open (") + std::strerror(spawned) + ")";
  } else {
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 100 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++waited)
      SDL_Delay(10);
    if (ended == 0) {
      openers_.push_back(pid);
      opened = true;
    } else if (ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      opened = true;
    } else {
      why = ended == pid && WIFEXITED(status)
                ? "xdg-open ended with status " + std::to_string(WEXITSTATUS(status))
                : std::string("xdg-open did not end well");
    }
  }
#else
  opened = SDL_OpenURL(url.c_str()) == 0;
  if (!opened) why = SDL_GetError();
#endif
  if (!opened)
    std::fprintf(stderr, "loaf: warning: the page %s did not open: %s\n", url.c_str(), why.c_str());
  if (done) done(opened);
}

}  // namespace loaf
