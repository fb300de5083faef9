// loaf_touches: how much of the game answers a touch, measured from outside while autoplay plays it
// through as a child would.
//
//   loaf_touches grid [COLSxROWS] [--every S]   the share of a grid of taps over the screen that gets an
//                                               answer (a toy, a "not yet", or the live control), per scene
//   loaf_touches sounds                         every task action (a live tap, a good drop) and how long
//                                               until the next sound starts, per scene
//   loaf_touches                                both
//
// Options for both: --seed S, --ads none|house (default none), --size WxH (default 1280x720).
// The grid is asked of the engine (what a press there would reach), not tapped, so the play-through is
// the one a child's taps make. The sounds are every start the audio output is asked for, music aside.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game.hpp"
#include "platform/backends/headless/autoplay.hpp"
#include "platform/backends/headless/scenario.hpp"
#include "platform/engine/answers.hpp"
#include "platform/engine/screen_marks.hpp"
#include "platform/engine/session.hpp"
#include "platform/services/ad_service.hpp"

namespace {

using namespace loaf;

// Every sound start, with its frame; the music is not an answer.
class Ear : public AudioOut {
 public:
  const GameClock* clock = nullptr;
  std::vector<std::pair<std::int64_t, std::string>> starts;
  void play(std::uint64_t, const SoundDesc& s) override {
    if (!s.music && clock) starts.emplace_back(clock->frame, s.clip);
  }
  void stop(std::uint64_t) override {}
  void pauseAll() override {}
  void resumeAll() override {}
};

struct Options {
  bool grid = true;
  bool sounds = true;
  int cols = 7;
  int rows = 5;
  double every = 2.0;
  std::uint32_t seed = 1;
  std::string ads = "none";
  int width = 1280;
  int height = 720;
};

bool parse(int argc, char** argv, Options& o) {
  std::vector<std::string> a(argv + 1, argv + argc);
  std::size_t i = 0;
  if (i < a.size() && (a[i] == "grid" || a[i] == "sounds")) {
    o.grid = a[i] == "grid";
    o.sounds = a[i] == "sounds";
    ++i;
    if (o.grid && i < a.size() && a[i].find('x') != std::string::npos && a[i][0] != '-') {
      if (std::sscanf(a[i].c_str(), "%dx%d", &o.cols, &o.rows) != 2 || o.cols < 1 || o.rows < 1 ||
          o.cols > 100 || o.rows > 100)
        return false;
      ++i;
    }
  }
  for (; i < a.size(); ++i) {
    const bool more = i + 1 < a.size();
    if (a[i] == "--seed" && more) {
      o.seed = static_cast<std::uint32_t>(std::strtoul(a[++i].c_str(), nullptr, 10));
    } else if (a[i] == "--every" && more) {
      o.every = std::strtod(a[++i].c_str(), nullptr);
      if (!(o.every > 0.0)) return false;
    } else if (a[i] == "--ads" && more && (a[i + 1] == "none" || a[i + 1] == "house")) {
      o.ads = a[++i];
    } else if (a[i] == "--size" && more) {
      if (std::sscanf(a[++i].c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16)
        return false;
    } else {
      return false;
    }
  }
  return true;
}

// What a tap at each point of the grid would get, right now.
struct GridCount {
  int points = 0, toy = 0, nudge = 0, live = 0;
  int answered() const { return toy + nudge + live; }
};

GridCount probe(const Engine& e, const Options& o) {
  GridCount c;
  for (int r = 0; r < o.rows; ++r) {
    for (int k = 0; k < o.cols; ++k) {
      const float sx =
          static_cast<float>(e.viewportWidth()) * (static_cast<float>(k) + 0.5f) / static_cast<float>(o.cols);
      const float sy = static_cast<float>(e.viewportHeight()) * (static_cast<float>(r) + 0.5f) /
                       static_cast<float>(o.rows);
      const Vec3 p = e.screenToWorld(sx, sy);
      const SceneObject hit = e.topAt(p);
      ++c.points;
      switch (e.answers().reachAt(p, hit)) {
        case Answers::Reach::toy:
          ++c.toy;
          break;
        case Answers::Reach::nudge:
          ++c.nudge;
          break;
        case Answers::Reach::live:
          ++c.live;
          break;
        case Answers::Reach::nothing: {
          // A disabled button that can be seen says "not yet" when the finger lifts.
          const Object* o2 = e.world().get(hit);
          if (o2 && o2->button && !o2->button->enabled && visibleOnScreen(e, hit)) ++c.nudge;
          break;
        }
      }
    }
  }
  return c;
}

struct SceneGrid {
  int samples = 0;
  double share = 0.0;  // sum of the samples' shares
  double worst = 1.0;
  double toy = 0, nudge = 0, live = 0;  // sums of counts
};

struct Action {
  int scene = 0;
  std::int64_t frame = 0;
  std::string what;
};

std::string eventOf(const std::string& line) {
  return line.substr(line.find(' ', line.find(' ') + 1) + 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: loaf_touches [grid [COLSxROWS] [--every S] | sounds] [--seed S] [--ads none|house] "
                 "[--size WxH]\n");
    return 2;
  }
  Ear ear;
  SessionConfig config;
  config.registerGame = registerGameBehaviours;
  config.assetsDir = findAssetsDir(argv[0]);
  config.ads = o.ads;
  config.seed = o.seed;
  config.viewportWidth = o.width;
  config.viewportHeight = o.height;
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(config, &ear);
  } catch (const SessionError& e) {
    std::fprintf(stderr, "loaf_touches: %s\n", e.what());
    return 2;
  }
  Engine& engine = session->engine();
  ear.clock = &engine.clock();
  std::vector<std::string> faults;
  engine.onFault = [&](const std::string& m) { faults.push_back(m); };

  std::map<int, SceneGrid> grids;
  std::vector<Action> actions;
  std::vector<int> order;
  std::int64_t sceneStart = 0;
  std::int64_t nextProbe = 0;
  // From a load's request until its controller starts, the scene's behaviours have not begun, so
  // nothing in it can answer yet: a sample there would count a scene as dead that is only arriving.
  bool arriving = false;
  const std::int64_t step = std::max<std::int64_t>(1, std::llround(o.every * engine.clock().fps));
  engine.trace().addListener([&](const std::string& line) {
    const std::string ev = eventOf(line);
    const int scene = engine.currentScene();
    if (ev.rfind("load ", 0) == 0) {
      arriving = true;
    } else if (ev.rfind("start ", 0) == 0) {
      arriving = false;
      sceneStart = engine.clock().frame;
      nextProbe = sceneStart + engine.clock().framesFor(0.5);
      order.push_back(std::atoi(ev.c_str() + 6));
    } else if (ev.rfind("tap ", 0) == 0 && ev.find(" ignored") == std::string::npos) {
      actions.push_back({scene, engine.clock().frame, ev});
    } else if (ev.rfind("detach ", 0) == 0 && ev.size() > 5 && ev.compare(ev.size() - 5, 5, " Drag") == 0) {
      actions.push_back({scene, engine.clock().frame, "drop " + ev.substr(7, ev.size() - 12)});
    }
  });
  engine.trace().setScene(0);
  engine.trace().emit("load", 0);
  std::string error;
  if (!engine.loadNow(0, &error)) {
    std::fprintf(stderr, "loaf_touches: %s\n", error.c_str());
    return 2;
  }
  std::ostringstream ignored;
  Scenario scenario(engine, ignored);
  scenario.stopRequested = [&] {
    const AdService& ads = session->ads();
    if (o.grid && !arriving && engine.clock().frame >= nextProbe && !ads.coversGame()) {
      nextProbe = engine.clock().frame + step;
      const GridCount c = probe(engine, o);
      SceneGrid& g = grids[engine.currentScene()];
      const double share = static_cast<double>(c.answered()) / c.points;
      ++g.samples;
      g.share += share;
      g.worst = std::min(g.worst, share);
      g.toy += c.toy;
      g.nudge += c.nudge;
      g.live += c.live;
    }
    return !faults.empty();
  };
  const AutoplayResult played = autoplay(scenario, engine, 1);
  if (!played.finished) {
    std::fprintf(stderr, "loaf_touches: autoplay: %s\n", played.problem.c_str());
    for (const std::string& f : faults) std::fprintf(stderr, "loaf_touches: fault: %s\n", f.c_str());
    return 1;
  }

  if (o.grid) {
    std::printf("touch grid: %d x %d taps over %dx%d, every %g s of each scene (autoplay, seed %u, ads %s)\n",
                o.cols, o.rows, o.width, o.height, o.every, o.seed, o.ads.c_str());
    std::printf("%5s %7s %9s %9s %6s %6s %6s\n", "scene", "samples", "answer_%", "worst_%", "toy", "nudge",
                "live");
    double sum = 0.0;
    int counted = 0;
    int worstScene = -1;
    double worstShare = 2.0;
    for (const auto& [scene, g] : grids) {
      const double mean = g.share / g.samples;
      std::printf("%5d %7d %9.1f %9.1f %6.1f %6.1f %6.1f\n", scene, g.samples, 100.0 * mean, 100.0 * g.worst,
                  g.toy / g.samples, g.nudge / g.samples, g.live / g.samples);
      // The stage scenes are what the goal is about: the title, loading and end scenes are the frame's.
      if (scene >= 2 && scene <= 19) {
        sum += mean;
        ++counted;
        if (mean < worstShare) {
          worstShare = mean;
          worstScene = scene;
        }
      }
    }
    if (counted > 0) {
      std::printf("stage scenes: mean %.1f %%, lowest scene %d (%.1f %%)\n", 100.0 * sum / counted,
                  worstScene, 100.0 * worstShare);
    }
  }
  if (o.sounds) {
    if (o.grid) std::printf("\n");
    const double fps = engine.clock().fps;
    std::printf("sound after each task action (autoplay, one play-through, seed %u, ads %s)\n", o.seed,
                o.ads.c_str());
    std::printf("%5s %8s %8s %10s\n", "scene", "actions", "worst_s", "over_0.3s");
    struct Row {
      int actions = 0;
      double worst = 0.0;
      int late = 0;
    };
    std::map<int, Row> rows;
    std::vector<std::string> lateLines;
    double worst = 0.0;
    int late = 0;
    for (const Action& a : actions) {
      const auto next = std::find_if(ear.starts.begin(), ear.starts.end(),
                                     [&](const auto& s) { return s.first >= a.frame; });
      const double gap = next == ear.starts.end() ? 1e9 : static_cast<double>(next->first - a.frame) / fps;
      Row& r = rows[a.scene];
      ++r.actions;
      r.worst = std::max(r.worst, gap);
      worst = std::max(worst, gap);
      if (gap > 0.3) {
        ++r.late;
        ++late;
        char buf[256];
        std::snprintf(buf, sizeof buf, "  scene %d, %s at %.3f s: %s", a.scene, a.what.c_str(),
                      static_cast<double>(a.frame) / fps,
                      next == ear.starts.end() ? "no sound after it"
                                               : ("next sound " + next->second + " after " +
                                                  std::to_string(gap).substr(0, 5) + " s")
                                                     .c_str());
        lateLines.emplace_back(buf);
      }
    }
    for (const auto& [scene, r] : rows)
      std::printf("%5d %8d %8.3f %10d\n", scene, r.actions, r.worst >= 1e9 ? -1.0 : r.worst, r.late);
    std::printf("%d task actions, %d with no sound within 0.3 s, worst %.3f s\n",
                static_cast<int>(actions.size()), late, worst >= 1e9 ? -1.0 : worst);
    for (const std::string& l : lateLines) std::printf("%s\n", l.c_str());
  }
  return 0;
}
