// The window soak: autoplay plays the game in a real window, through real SDL mouse events, for many
// play-throughs, and every few play-throughs the tool prints the resident memory and the frames drawn
// per second, which must hold steady. Run it under Xvfb on a machine with nothing else to do:
//
//   xvfb-run -a build/test/loaf_window_soak --play-throughs 200 --every 10 [--width 640 --height 360]
//
// Every frame is drawn, one game step each: a play-through is about 18,000 drawn frames.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game.hpp"
#include "platform/backends/headless/autoplay.hpp"
#include "platform/backends/sdl/sdl_app.hpp"
#include "platform/engine/screen_marks.hpp"

namespace {

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Each frame's pointer events go in as SDL mouse events at the window point where the player would touch;
// then the window runs one pass of its loop, which steps the game exactly once.
class WindowDriver : public loaf::PointerDriver {
 public:
  explicit WindowDriver(loaf::SdlApp& app) : app_(app) {}
  void step(std::vector<loaf::PointerEvent> events) override {
    for (const loaf::PointerEvent& ev : events) {
      const loaf::Vec3 w = app_.engine().screenToWorld(ev.x, ev.y);
      const loaf::Vec3 p = app_.windowPoint(w);
      app_.pushMouse(ev.kind, p.x, p.y);
    }
    open_ = app_.frame();
    // A word now and then, so a slow machine's soak is seen to move.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastWord_ > std::chrono::seconds(30)) {
      lastWord_ = now;
      std::printf("  scene %d, %llu frames\n", app_.engine().currentScene(),
                  static_cast<unsigned long long>(app_.engine().platformFrames()));
      std::fflush(stdout);
    }
  }
  bool stopped() const override { return !open_; }

 private:
  loaf::SdlApp& app_;
  bool open_ = true;
  std::chrono::steady_clock::time_point lastWord_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  int playThroughs = 200;
  int every = 10;
  int width = 640;
  int height = 360;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--play-throughs") == 0) playThroughs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--every") == 0) every = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--width") == 0) width = std::max(64, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--height") == 0) height = std::max(64, std::atoi(argv[i + 1]));
  }
  // Frames as fast as the machine draws them, not at the display's pace: the soak is about what a long
  // run does to memory and to the time a frame takes.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  loaf::WindowOptions o;
  o.session.registerGame = loaf::registerGameBehaviours;
  o.session.assetsDir = loaf::findAssetsDir(argv[0]);
  o.width = width;
  o.height = height;
  o.app.fixedSteps = 1;
  o.paced = false;
  o.argv0 = argv[0];
  loaf::SdlApp app;
  std::string error;
  int status = 0;
  if (!app.init(o, error, status)) {
    std::fprintf(stderr, "window_soak: %s\n", error.c_str());
    return status;
  }
  // The display's own pointer stays out of the window: only the player's events move the game's pointer.
  SDL_WarpMouseGlobal(0, 0);
  WindowDriver driver(app);
  int played = 0;
  while (played < playThroughs) {
    const auto began = std::chrono::steady_clock::now();
    const std::uint64_t framesBefore = app.engine().platformFrames();
    const int batch = std::min(every, playThroughs - played);
    for (int k = 0; k < batch; ++k) {
      const loaf::AutoplayResult r = loaf::autoplay(driver, app.engine(), 1);
      if (!r.finished) {
        std::fprintf(stderr, "window_soak: play-through %d: %s\n", played + 1, r.problem.c_str());
        return 1;
      }
      ++played;
      // Replay, as the end scene offers.
      const loaf::Vec3 replay =
          app.windowPoint(app.engine()
                              .world()
                              .bounds(roleObject(app.engine(), app.engine().registry().roles.replay))
                              .centre());
      app.pushMouse(loaf::PointerEvent::Kind::down, replay.x, replay.y);
      app.frame();
      app.pushMouse(loaf::PointerEvent::Kind::up, replay.x, replay.y);
      app.frame();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double frames = static_cast<double>(app.engine().platformFrames() - framesBefore);
    std::printf("after %d play-throughs: %.1f MB resident, %.0f frames a second\n", played,
                residentMegabytes(), frames / seconds);
    std::fflush(stdout);
  }
  return app.quit();
}
