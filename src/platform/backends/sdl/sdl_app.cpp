#include "platform/backends/sdl/sdl_app.hpp"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/mixer_audio.hpp"
#include "platform/backends/sdl/sdl_host.hpp"
#include "platform/backends/sdl/sdl_main.hpp"
#include "platform/backends/sdl/sdl_painter.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/cli.hpp"
#include "platform/engine/draw.hpp"
#include "platform/services/pref_store.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/backends/web/browser_loop.hpp"
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace loaf {

SdlApp::SdlApp() = default;

SdlApp::~SdlApp() {
  quit();
}

namespace {

// Asks the queue for every drawing the scene's first frame draws, those in sight first, so that they
// are rasterized on worker threads while the window opens. They come from the cache when it has them,
// and are kept there for the next start-up: those out of sight too (the title's ribbon and buttons fly
// in from beyond the edges), which would otherwise be drawn anew on the workers before the first frame,
// on one core beside it.
void rasterAhead(Engine& engine, const std::string& artDir, RasterQueue& queue, const RasterCache& cache) {
  NullPainter frame;
  SceneDrawer().draw(engine, frame);
  const auto w = static_cast<float>(engine.viewportWidth());
  const auto h = static_cast<float>(engine.viewportHeight());
  std::vector<const NullPainter::Call*> later;
  std::map<std::string, ArtSource> read;  // the files, and the parts of those shown in part
  std::map<std::string, int> partKeys;
  std::vector<std::pair<const ArtSource*, int>> kept;
  auto want = [&](const NullPainter::Call& c, bool seen) {
    auto it = read.find(c.what);
    if (it == read.end()) {
      ArtSource source;
      std::string why;
      // A file that cannot be read is reported by the painter when the frame draws it.
      if (!readArt(artDir + "/" + c.what, source, why) || !source.svg) source = ArtSource{};
      it = read.emplace(c.what, std::move(source)).first;
    }
    if (it->second.path.empty()) return;
    const int key = rasterKey(it->second, c.pixelWidth, c.pixelHeight);
    // A drawing wider than the window is made as the part of it in sight, as the painter draws it.
    double from = 0, to = 1;
    ArtCrop crop;
    if (seen && shownPart(c.quad, w, from, to) && croppable(it->second) &&
        cropFor(it->second, key, from, to, crop)) {
      const std::string name = cropName(c.what, key, crop);
      auto part = read.find(name);
      if (part == read.end()) {
        ArtSource source;
        int partKey = 0;
        if (cropArt(it->second, key, crop, source, partKey)) {
          part = read.emplace(name, std::move(source)).first;
          partKeys[name] = partKey;
        }
      }
      if (part != read.end()) {
        queue.want(name, part->second, partKeys[name], &cache);
        kept.emplace_back(&part->second, partKeys[name]);
        return;
      }
    }
    queue.want(c.what, it->second, key, &cache);
    kept.emplace_back(&it->second, key);
  };
  for (const NullPainter::Call& c : frame.calls) {
    if (c.kind != NullPainter::Call::Kind::image) continue;
    float x0 = c.quad.c[0].x, x1 = x0, y0 = c.quad.c[0].y, y1 = y0;
    for (const Corner& k : c.quad.c) {
      x0 = std::min(x0, k.x);
      x1 = std::max(x1, k.x);
      y0 = std::min(y0, k.y);
      y1 = std::max(y1, k.y);
    }
    if (x1 <= 0 || y1 <= 0 || x0 >= w || y0 >= h) {
      later.push_back(&c);
    } else {
      want(c, true);
    }
  }
  for (const NullPainter::Call* c : later) want(*c, false);
  cache.keepOnly(kept);
}

}  // namespace

bool SdlApp::init(const WindowOptions& o, std::string& error, int& status) {
#if defined(__GLIBC__)
  // Rasters and textures are large blocks that come and go with the scenes. The C library would start
  // taking such blocks from its heaps after the first is given back, where the holes they leave keep
  // the memory from the system; at a fixed threshold each is mapped on its own and returned whole.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  SessionConfig config = o.session;
  config.headless = false;
  if (config.assetsDir.empty()) config.assetsDir = findAssetsDir(nullptr);

  WindowSettings ws;
  ws.width = o.width;
  ws.height = o.height;
  ws.fullscreen = o.fullscreen;
  ws.paced = o.paced;
  ws.openUrl = o.openUrl;
  ws.artDir = config.assetsDir + "/art";
  ws.soundDir = config.assetsDir + "/sound";
  ws.fontFile = findFontFile(config.assetsDir, o.argv0);
  audio_ = std::make_unique<DeferredAudio>();
  cache_ = std::make_unique<RasterCache>(o.rasterCache);
  rasters_ = std::make_unique<RasterQueue>();
  ws.audio = audio_.get();
  ws.rasters = rasters_.get();
  ws.rasterCache = cache_.get();

  // The scene is loaded for the window's expected size before the window opens, so that its
  // drawings are rasterized while the system makes the window; a different drawable is fitted after.
  const Viewport expected = fitViewport(o.width, o.height);
  config.viewportWidth = expected.width;
  config.viewportHeight = expected.height;
#ifdef __EMSCRIPTEN__
  config.addToHomeScreen = pageInATab();
#endif
  // The parents' texts follow the languages the system prefers.
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    for (const SDL_Locale* l = locales; l->language; ++l) {
      config.languages.push_back(l->country ? std::string(l->language) + "-" + l->country : l->language);
    }
    SDL_free(locales);
  }
  try {
    session_ = std::make_unique<Session>(config, audio_.get());
  } catch (const SessionError& e) {
    error = e.what();
    status = 2;
    return false;
  }
  Engine& e = session_->engine();
  // Once the game is up, a scene that cannot be loaded (or a scene file being edited, for F5) is
  // reported and the game stays where it was: a child must never see it quit.
  e.onLoadError = [](const std::string& message) { std::fprintf(stderr, "loaf: %s\n", message.c_str()); };
  e.trace().setScene(o.scene);
  e.trace().emit("load", o.scene);
  if (!e.loadNow(o.scene, &error)) {
    status = 2;
    return false;
  }
  // SDL's video starts before the raster workers: it reads the X input method's tables a character
  // at a time, several times slower once the process has a second thread (the C library then locks
  // around each), and on one core the workers would only share the core with it.
  if (!SdlHost::startVideo(error)) {
    status = 1;
    return false;
  }
  rasterAhead(e, ws.artDir, *rasters_, *cache_);

  host_ = SdlHost::open(ws, error);
  if (!host_) {
    status = 1;
    return false;
  }
  int w = 0, h = 0;
  host_->drawableSize(w, h);
  const Viewport vp = fitViewport(w, h);
  if (vp.width != e.viewportWidth() || vp.height != e.viewportHeight()) e.setViewport(vp.width, vp.height);
  audio_->setMaster(session_->settings().volume, session_->settings().mute);
  // A browser page learns whether a page opened only at the finger's lift: the answer may come frames later.
  session_->openUrl = [this](const std::string& url, std::function<void(bool)> done) {
    host_->openUrl(url, std::move(done));
  };
  app_ = std::make_unique<App>(*host_, e, o.app);
  return true;
}

bool SdlApp::frame() {
  if (!app_) return false;
  return app_->frame();
}

int SdlApp::quit() {
  app_.reset();
  session_.reset();  // flushes the preferences; sounds stop while the mixer is still there
  host_.reset();
  if (audio_) audio_->close();
  return status_;
}

void SdlApp::pushMouse(PointerEvent::Kind kind, float x, float y) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  if (kind == PointerEvent::Kind::move) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(host_->window());
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(y);
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.type = kind == PointerEvent::Kind::down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(host_->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = kind == PointerEvent::Kind::down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
  }
  SDL_PushEvent(&e);
}

void SdlApp::pushFinger(PointerEvent::Kind kind, std::int64_t finger, float x, float y) {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(host_->window(), &ww, &wh);
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = kind == PointerEvent::Kind::down
               ? SDL_FINGERDOWN
               : (kind == PointerEvent::Kind::up ? SDL_FINGERUP : SDL_FINGERMOTION);
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x / static_cast<float>(ww);
  e.tfinger.y = y / static_cast<float>(wh);
  e.tfinger.pressure = 1;
  e.tfinger.windowID = SDL_GetWindowID(host_->window());
  SDL_PushEvent(&e);
}

void SdlApp::pushWindow(Window change) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(host_->window());
  switch (change) {
    case Window::minimized:
      e.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
    case Window::restored:
      e.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
    case Window::hidden:
      e.window.event = SDL_WINDOWEVENT_HIDDEN;
      break;
    case Window::shown:
      e.window.event = SDL_WINDOWEVENT_SHOWN;
      break;
  }
  SDL_PushEvent(&e);
}

void SdlApp::pushBackground(bool entering) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = entering ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
  SDL_PushEvent(&e);
}

void SdlApp::pushQuit() {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void SdlApp::pushKey(AppEvent::Key key) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(host_->window());
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym =
      key == AppEvent::Key::overlay ? SDLK_F1 : (key == AppEvent::Key::reload ? SDLK_F5 : SDLK_F12);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  SDL_PushEvent(&e);
}

Vec3 SdlApp::windowPoint(const Vec3& world) {
  const Vec3 s = engine().worldToScreen(world);
  const Viewport& vp = app_->viewport();
  float sx = 1, sy = 1;
  host_->windowPerPixel(sx, sy);
  return {(s.x + static_cast<float>(vp.x)) * sx, (s.y + static_cast<float>(vp.y)) * sy, 0};
}

// ---- The platform functions the rest of the game calls ----

bool renderToPng(Engine& engine, const std::string& file, std::string& error) {
  // One picture kept from call to call, so that a run of screenshots rasterizes each drawing once.
  struct Kept {
    std::string assets;
    std::unique_ptr<SoftwareTarget> target;
    SceneDrawer drawer;
  };
  static Kept kept;
  const std::string assets = engine.config().assetsDir;
  if (!kept.target || kept.assets != assets || kept.target->width() != engine.viewportWidth() ||
      kept.target->height() != engine.viewportHeight()) {
    kept.target.reset();
    kept.target = std::make_unique<SoftwareTarget>(engine.viewportWidth(), engine.viewportHeight(),
                                                   assets + "/art", findFontFile(assets));
    kept.assets = assets;
  }
  if (!kept.target->ok()) {
    error = "cannot draw in memory: " + kept.target->error();
    kept.target.reset();
    return false;
  }
  kept.drawer.draw(engine, kept.target->painter());
  return kept.target->savePng(file, error);
}

std::string defaultPrefsFile(std::string& problem) {
#if defined(__EMSCRIPTEN__)
  (void)problem;
  return browserPrefsFile();
#elif defined(__unix__)
  return userPrefsFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), problem);
#else
  char* dir = SDL_GetPrefPath("FieldToLoaf", "field-to-loaf");
  if (!dir) {
    problem = SDL_GetError();
    return {};
  }
  std::string file = std::string(dir) + "prefs.json";
  SDL_free(dir);
  return file;
#endif
}

int runWindow(const Options& options, const char* argv0, const GameRegistration& game) {
  WindowOptions w;
  w.session.registerGame = game;
  w.session.assetsDir = findAssetsDir(argv0);
  w.session.settingsFile = options.settingsFile;
  if (options.prefsFile) {
    w.session.prefsFile = *options.prefsFile;
  } else {
    std::string problem;
    w.session.prefsFile = defaultPrefsFile(problem);
    if (w.session.prefsFile.empty()) {
      std::fprintf(stderr, "loaf: warning: the game's choices will not be kept after it closes: %s\n",
                   problem.c_str());
    }
  }
  w.session.ads = options.ads;
  const RunSeeds seeds = runSeeds(options);
  w.session.seed = seeds.seed;
  w.session.secretSeed = seeds.secret;
  w.scene = options.scene;
  w.fullscreen = options.fullscreen;
  w.argv0 = argv0;
  w.rasterCache = RasterCache::defaultDir();
  if (const char* once = std::getenv("LOAF_EXIT_AFTER_FIRST_FRAME"); once && std::strcmp(once, "1") == 0) {
    w.app.exitAfterFirstFrame = true;
  }
  w.app.exitAfterFrames = options.exitAfterFrames.value_or(0);
  w.app.markFirstPresent = options.markFirstPresent;
#ifdef __EMSCRIPTEN__
  // The page owns the loop: the game goes on in its callbacks after this returns.
  return runInBrowser(w);
#else
  // Past a file-size limit a save fails (and is reported) instead of the system killing the game.
  std::signal(SIGXFSZ, SIG_IGN);
  SdlApp app;
  std::string error;
  int status = 0;
  if (!app.init(w, error, status)) {
    std::fprintf(stderr, "loaf: %s\n", error.c_str());
    app.quit();
    return status;
  }
  while (app.frame()) {
  }
  return app.quit();
#endif
}

}  // namespace loaf
