// The window soak: autoplay plays the game in a real window, through real SDL mouse events, for many
// play-throughs, and every few play-throughs the tool prints the resident memory and the frames drawn
// per second, which must hold steady. Run it under Xvfb on a machine with nothing else to do:
//
//   xvfb-run -a build/test/loaf_window_soak --play-throughs 200 --every 10 [--width 640 --height 360]
//
// Every frame is drawn, one game step each: a play-through is about 18,000 drawn frames.
//
// With --transitions it times every frame instead and prints, for each scene change and each full-screen
// ad as it appears, the worst frame and the 99th percentile of the frames from that one on for two
// seconds, then the whole run's frames and its peak memory:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/test/loaf_window_soak --transitions --width 1280 --height
//   720
//
// --paced keeps the window at the display's pace (60 frames a second), as a player sees it. --slow MS
// names on stderr every frame longer than MS, with its scene and how many frames into it it came, and
// the memory held at every scene change, and each half a megabyte the peak rises by, where it rose (a
// slow frame also says when it ended, on the wall clock, to find it in a profiler's record).
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game.hpp"
#include "platform/backends/headless/autoplay.hpp"
#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/sdl_app.hpp"
#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The most memory the process has held resident, from the kernel's own count.
double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
  }
  return 0;
}

// Each frame's length (from the end of the one before to the end of this one) and what happened in it:
// a scene change or a full-screen ad coming up starts a stretch of frames that is reported apart.
class FrameLog {
 public:
  static constexpr std::size_t kAfter = 120;  // frames looked at from a change on: two seconds

  void record(double ms, const std::string& event) {
    if (!event.empty()) {
      if (!events_.contains(event)) order_.push_back(event);
      events_[event].push_back(frames_.size());
    }
    frames_.push_back(ms);
  }

  void print() const {
    std::printf("%-28s %5s %9s %9s %8s\n", "change", "times", "worst ms", "p99 ms", ">33 ms");
    for (const std::string& name : order_) {
      std::vector<double> seen;
      for (std::size_t at : events_.at(name)) {
        for (std::size_t i = at; i < std::min(frames_.size(), at + kAfter); ++i) seen.push_back(frames_[i]);
      }
      std::printf("%-28s %5zu %9.1f %9.1f %8td\n", name.c_str(), events_.at(name).size(), worst(seen),
                  percentile(seen, 0.99),
                  std::count_if(seen.begin(), seen.end(), [](double v) { return v > 33; }));
    }
    std::printf("all %zu frames: median %.1f ms, p99 %.1f ms, worst %.1f ms, %td over 33 ms\n",
                frames_.size(), percentile(frames_, 0.5), percentile(frames_, 0.99), worst(frames_),
                std::count_if(frames_.begin(), frames_.end(), [](double v) { return v > 33; }));
  }

 private:
  static double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
  }
  static double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
  }

  std::vector<double> frames_;
  std::map<std::string, std::vector<std::size_t>> events_;
  std::vector<std::string> order_;
};

// Each frame's pointer events go in as SDL mouse events at the window point where the player would touch;
// then the window runs one pass of its loop, which steps the game exactly once.
class WindowDriver : public loaf::PointerDriver {
 public:
  WindowDriver(loaf::SdlApp& app, FrameLog* log, double slowMs) : app_(app), log_(log), slowMs_(slowMs) {}
  void step(std::vector<loaf::PointerEvent> events) override {
    for (const loaf::PointerEvent& ev : events) {
      const loaf::Vec3 w = app_.engine().screenToWorld(ev.x, ev.y);
      const loaf::Vec3 p = app_.windowPoint(w);
      app_.pushMouse(ev.kind, p.x, p.y);
    }
    const int scene = app_.engine().currentScene();
    const loaf::AdService::Cover cover = app_.engine().services().ads->cover();
    open_ = app_.frame();
    const auto now = Clock::now();
    if (log_) {
      std::string event;
      const int after = app_.engine().currentScene();
      const loaf::AdService::Cover coverAfter = app_.engine().services().ads->cover();
      if (after != scene) {
        event = "scene " + std::to_string(scene) + " -> " + std::to_string(after);
      } else if (cover == loaf::AdService::Cover::nothing && coverAfter != cover) {
        event = std::string(coverAfter == loaf::AdService::Cover::video ? "video ad" : "interstitial") +
                " in scene " + std::to_string(after);
      }
      const double ms = std::chrono::duration<double, std::milli>(now - lastFrame_).count();
      log_->record(ms, event);
      if (after != scene) {
        sceneFrames_ = 0;
        if (slowMs_ > 0)
          std::fprintf(stderr, "%s: %.1f MB resident, peak so far %.1f MB\n", event.c_str(),
                       residentMegabytes(), peakMegabytes());
      }
      if (slowMs_ > 0 && ms > slowMs_) {
        std::fprintf(
            stderr, "slow frame: %.1f ms, scene %d, its frame %llu%s%s (ended at %.6f)\n", ms, after,
            static_cast<unsigned long long>(sceneFrames_), event.empty() ? "" : ", ", event.c_str(),
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
      }
      // Where the peak is made: each half a megabyte it rises by, with the frame that raised it.
      if (slowMs_ > 0) {
        if (const double peak = peakMegabytes(); peak >= peakTold_ + 0.5) {
          peakTold_ = peak;
          std::fprintf(stderr, "peak rose to %.1f MB: scene %d, its frame %llu%s\n", peak, after,
                       static_cast<unsigned long long>(sceneFrames_),
                       coverAfter == loaf::AdService::Cover::nothing ? "" : ", under a full-screen ad");
        }
      }
      ++sceneFrames_;
    }
    lastFrame_ = now;
    // A word now and then, so a slow machine's soak is seen to move.
    if (now - lastWord_ > std::chrono::seconds(30)) {
      lastWord_ = now;
      std::fprintf(log_ ? stderr : stdout, "  scene %d, %llu frames\n", app_.engine().currentScene(),
                   static_cast<unsigned long long>(app_.engine().platformFrames()));
      std::fflush(stdout);
    }
  }
  bool stopped() const override { return !open_; }
  void restartClock() { lastFrame_ = Clock::now(); }

 private:
  loaf::SdlApp& app_;
  FrameLog* log_;
  double slowMs_ = 0;
  std::uint64_t sceneFrames_ = 0;
  double peakTold_ = 0;
  bool open_ = true;
  Clock::time_point lastWord_ = Clock::now();
  Clock::time_point lastFrame_ = Clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  int playThroughs = 200;
  int every = 10;
  int width = 640;
  int height = 360;
  bool transitions = false;
  bool paced = false;
  double slowMs = 0;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--transitions") == 0) {
      transitions = true;
      playThroughs = 1;
    } else if (std::strcmp(argv[i], "--paced") == 0) {
      paced = true;
    } else if (value && std::strcmp(argv[i], "--slow") == 0) {
      slowMs = std::atof(argv[++i]);
    } else if (value && std::strcmp(argv[i], "--play-throughs") == 0) {
      playThroughs = std::max(1, std::atoi(argv[++i]));
    } else if (value && std::strcmp(argv[i], "--every") == 0) {
      every = std::max(1, std::atoi(argv[++i]));
    } else if (value && std::strcmp(argv[i], "--width") == 0) {
      width = std::max(64, std::atoi(argv[++i]));
    } else if (value && std::strcmp(argv[i], "--height") == 0) {
      height = std::max(64, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--play-throughs N] [--every N] [--width W] [--height H] [--transitions] "
                   "[--paced] [--slow MS]\n",
                   argv[0]);
      return 2;
    }
  }
  // Frames as fast as the machine draws them, not at the display's pace: the soak is about what a long
  // run does to memory and to the time a frame takes.
  if (!paced) SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  loaf::WindowOptions o;
  o.session.registerGame = loaf::registerGameBehaviours;
  o.session.assetsDir = loaf::findAssetsDir(argv[0]);
  o.width = width;
  o.height = height;
  o.app.fixedSteps = 1;
  o.paced = paced;
  o.argv0 = argv[0];
  // Start-up's rasters kept on disk as the game keeps them (the scenes that may go back to the title
  // read its pictures from there).
  o.rasterCache = loaf::RasterCache::defaultDir();
  loaf::SdlApp app;
  std::string error;
  int status = 0;
  if (!app.init(o, error, status)) {
    std::fprintf(stderr, "window_soak: %s\n", error.c_str());
    return status;
  }
  // The display's own pointer stays out of the window: only the player's events move the game's pointer.
  SDL_WarpMouseGlobal(0, 0);
  FrameLog log;
  WindowDriver driver(app, transitions || slowMs > 0 ? &log : nullptr, slowMs);
  driver.restartClock();
  int played = 0;
  while (played < playThroughs) {
    const auto began = Clock::now();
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
      driver.step({});
      app.pushMouse(loaf::PointerEvent::Kind::up, replay.x, replay.y);
      driver.step({});
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const double frames = static_cast<double>(app.engine().platformFrames() - framesBefore);
    if (!transitions) {
      std::printf("after %d play-throughs: %.1f MB resident, %.0f frames a second\n", played,
                  residentMegabytes(), frames / seconds);
      std::fflush(stdout);
    }
  }
  if (transitions) {
    log.print();
    std::printf("peak resident memory %.1f MB, at the end %.1f MB\n", peakMegabytes(), residentMegabytes());
  }
  return app.quit();
}
