#include "platform/backends/web/browser_loop.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {
namespace {

constexpr const char* kPrefsDir = "/prefs";

struct BrowserGame {
  SdlApp app;
  bool firstFrame = true;
  // What the preference file was when it was last handed to IndexedDB: every write replaces the file
  // with a new one, so a changed inode or time means there is something to keep.
  ino_t prefsInode = 0;
  long long prefsTime = 0;
};

std::unique_ptr<BrowserGame> game;

// The pages asked for and not yet answered, by the number the page's script knows them by, and the
// answers that came in between two frames.
struct PageRequests {
  int next = 1;
  std::map<int, std::function<void(bool)>> waiting;
  std::vector<std::pair<int, bool>> answers;
};
PageRequests& pages() {
  static PageRequests requests;
  return requests;
}

// The answers reach the game inside its own loop, never from inside a browser's event.
void deliverPageAnswers() {
  PageRequests& r = pages();
  std::vector<std::pair<int, bool>> answers;
  answers.swap(r.answers);
  for (const auto& [id, opened] : answers) {
    auto it = r.waiting.find(id);
    if (it == r.waiting.end()) continue;
    std::function<void(bool)> done = std::move(it->second);
    r.waiting.erase(it);
    if (done) done(opened);
  }
}

// True when the file differs from what was seen last, and remembers what it is now.
bool prefsChanged(BrowserGame& g) {
  struct stat st {};
  if (::stat(browserPrefsFile().c_str(), &st) != 0) return false;
  const long long time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  if (st.st_ino == g.prefsInode && time == g.prefsTime) return false;
  g.prefsInode = st.st_ino;
  g.prefsTime = time;
  return true;
}

void keepPrefsIfChanged(BrowserGame& g) {
  if (prefsChanged(g)) EM_ASM(if (Module.loafKeepPrefs) Module.loafKeepPrefs(););
}

// Out of sight the desktop loop sleeps in the host's wait() until the system says something. A page
// must never block its callback (nothing else on the page would run, the return to sight included), so
// while the game is away its loop runs only when an event that brings it back or ends it is queued,
// and wait() has it at once.
bool somethingBringsItBack() {
  SDL_PumpEvents();
  if (SDL_HasEvent(SDL_QUIT) || SDL_HasEvent(SDL_APP_WILLENTERFOREGROUND) ||
      SDL_HasEvent(SDL_APP_DIDENTERFOREGROUND))
    return true;
  SDL_Event events[32];
  const int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i) {
    const Uint8 change = events[i].window.event;
    if (change == SDL_WINDOWEVENT_SHOWN || change == SDL_WINDOWEVENT_RESTORED ||
        change == SDL_WINDOWEVENT_MAXIMIZED)
      return true;
  }
  return false;
}

void frame() {
  BrowserGame& g = *game;
  deliverPageAnswers();
  if (g.app.app().paused() && !somethingBringsItBack()) return;
  const auto before = g.app.engine().clock().frame;
  const bool goesOn = g.app.frame();
  // The page waits for the game to have taken in a finger's lift before it asks for the whole screen:
  // that lift may pass the parental gate, and the page it opens needs the gesture the screen would use.
  if (goesOn && g.app.engine().clock().frame != before) EM_ASM(if (Module.loafStepped) Module.loafStepped(););
  if (!goesOn) {
    // The game has ended (SDL's quit; leaving the page is not one, as the page may come back from the
    // back-forward cache): it closes, its preferences written out, and the page's hooks find no game.
    emscripten_cancel_main_loop();
    game.reset();
    EM_ASM(if (Module.loafKeepPrefs) Module.loafKeepPrefs(););
    return;
  }
  keepPrefsIfChanged(g);
  if (g.firstFrame) {
    g.firstFrame = false;
    EM_ASM(if (Module.loafFirstFrame) Module.loafFirstFrame(););
  }
}

}  // namespace

void openInPage(const std::string& url, std::function<void(bool)> done) {
  PageRequests& r = pages();
  const int id = r.next++;
  r.waiting.emplace(id, [url, done = std::move(done)](bool opened) {
    if (!opened) std::fprintf(stderr, "loaf: warning: the browser did not open %s\n", url.c_str());
    if (done) done(opened);
  });
  EM_ASM({ Module.loafOpenPage(UTF8ToString($0), $1); }, url.c_str(), id);
}

bool pageInATab() {
  return EM_ASM_INT(return matchMedia('(display-mode: browser)').matches ? 1 : 0;) != 0;
}

std::string browserPrefsFile() {
  return std::string(kPrefsDir) + "/prefs.json";
}

int runInBrowser(WindowOptions options) {
  // The canvas takes the page's size; the page sizes it to the whole screen.
  options.width = EM_ASM_INT(return Math.max(320, window.innerWidth | 0););
  options.height = EM_ASM_INT(return Math.max(240, window.innerHeight | 0););
  game = std::make_unique<BrowserGame>();
  std::string error;
  int status = 0;
  if (!game->app.init(options, error, status)) {
    std::fprintf(stderr, "loaf: %s\n", error.c_str());
    game.reset();
    // The page shows a parent the loader's message and a way to try again, not a loading bar forever.
    EM_ASM(
        {
          if (Module.loafFailed) Module.loafFailed(UTF8ToString($0));
        },
        error.c_str());
    return status;
  }
  prefsChanged(*game);
  // The page may listen to the trace (its tests do); with no listener nothing is formatted.
  if (EM_ASM_INT(return Module.loafTrace ? 1 : 0;)) {
    game->app.engine().trace().addListener(
        [](const std::string& line) { EM_ASM({ Module.loafTrace(UTF8ToString($0)); }, line.c_str()); });
  }
  // The browser calls frame() before each repaint (0: at the display's rate).
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}

}  // namespace loaf

// Where an object of the current scene shows on the canvas, in CSS pixels from its top left corner;
// false when the scene has no such active object. The page's tests aim their real pointer with it.
extern "C" EMSCRIPTEN_KEEPALIVE bool loaf_object_point(const char* name, float* xy) {
  using loaf::game;
  if (!game) return false;
  loaf::World& world = game->app.engine().world();
  const loaf::SceneObject obj = world.find(name);
  if (!obj) return false;
  const loaf::Vec3 p = game->app.windowPoint(world.worldPosition(obj));
  xy[0] = p.x;
  xy[1] = p.y;
  return true;
}

extern "C" EMSCRIPTEN_KEEPALIVE int loaf_current_scene() {
  return loaf::game ? loaf::game->app.engine().currentScene() : -1;
}

// The page's tests keep and read a preference through the same store the game writes.
extern "C" EMSCRIPTEN_KEEPALIVE void loaf_set_pref(const char* key, int value) {
  if (loaf::game) loaf::game->app.engine().prefs().setInt(key, value);
}

extern "C" EMSCRIPTEN_KEEPALIVE int loaf_get_pref(const char* key, int fallback) {
  return loaf::game ? loaf::game->app.engine().prefs().getInt(key, fallback) : fallback;
}

// The page's answer to openInPage: whether the browser opened the page (false: blocked, or no gesture
// came to open it in).
extern "C" EMSCRIPTEN_KEEPALIVE void loaf_page_opened(int id, int opened) {
  loaf::pages().answers.emplace_back(id, opened != 0);
}

// Goes on to the scene the game expects to come next, as finishing this one would: the benchmark of scene
// changes walks a play-through with it (bench/web_scene_changes.mjs). Nothing when none is expected, nor
// in the loading scene, which goes on by itself (and counts the chapters as it does).
extern "C" EMSCRIPTEN_KEEPALIVE void loaf_go_on() {
  if (!loaf::game) return;
  loaf::Engine& engine = loaf::game->app.engine();
  if (engine.currentScene() == engine.registry().scenes.hub() || engine.scenesAfter().empty()) return;
  engine.requestLoad(engine.scenesAfter().front());
}

// Closes the full-screen ad as a parent's tap on its close control would, once that works; true while
// one covers the game.
extern "C" EMSCRIPTEN_KEEPALIVE bool loaf_close_ad() {
  if (!loaf::game) return false;
  loaf::AdService* ads = loaf::game->app.engine().services().ads;
  if (!ads || !ads->coversGame()) return false;
  ads->close();
  return true;
}

// The game clock in seconds, which the page's tests wait on rather than the wall clock.
extern "C" EMSCRIPTEN_KEEPALIVE double loaf_game_time() {
  return loaf::game ? loaf::game->app.engine().clock().now() : 0.0;
}
