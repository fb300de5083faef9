#include "platform/headless/autoplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/engine/attention.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {
namespace {

class Player {
 public:
  Player(Scenario& sc, Engine& e) : sc_(sc), e_(e) {}

  // One decision: touch something, or let a frame pass. Returns true when it touched something.
  bool act() {
    if (e_.services().ads && e_.services().ads->coversGame()) return false;
    const World& w = e_.world();
    // The rating panel, when it is up, is closed first; so is a parental gate a stray tap opened.
    if (tapIfLive(w.find("rateClose"))) return true;
    if (tapIfLive(w.find("gateClose"))) return true;
    // The end scene's buttons are the play-through's own business (see autoplay()).
    if (e_.currentScene() == 20) return false;
    if (const SceneObject carried = carriableObject(e_); carried.valid()) return carry(carried);
    // Next, once it shows.
    if (tapIfLive(w.find("nextButton"))) return true;
    // The one control that is enabled and marked.
    const SceneObject best = markedControl(e_);
    return best.valid() && tap(best);
  }

 private:
  bool tapIfLive(SceneObject h) { return liveButton(e_, h) && tap(h); }

  bool tap(SceneObject h) {
    Vec3 p;
    if (!reachablePoint(e_, h, p)) return false;
    sc_.step({point(PointerEvent::Kind::move, p), point(PointerEvent::Kind::down, p)});
    sc_.step({point(PointerEvent::Kind::up, p)});
    return true;
  }

  // Press on the object, carry it in a straight line until its position sits in the middle of the drop
  // zone, and let go.
  bool carry(SceneObject h) {
    const SceneObject zone = e_.world().find("rect1");
    Vec3 grip;
    if (!zone.valid() || !reachablePoint(e_, h, grip)) return false;
    const Vec3 start = e_.world().worldPosition(h);
    const Vec3 target = e_.world().bounds(zone).centre();
    const Vec3 offset = start - grip;
    sc_.step({point(PointerEvent::Kind::move, grip), point(PointerEvent::Kind::down, grip)});
    const int frames = std::max(1, static_cast<int>(std::lround(0.6 * e_.clock().fps)));
    for (int f = 1; f <= frames; ++f) {
      const float t = static_cast<float>(f) / static_cast<float>(frames);
      const Vec3 p = grip + (Vec3{target.x - offset.x, target.y - offset.y, 0} - grip) * t;
      sc_.step({point(PointerEvent::Kind::move, p)});
    }
    sc_.stepFrames(2);
    const Vec3 end{target.x - offset.x, target.y - offset.y, 0};
    sc_.step({point(PointerEvent::Kind::up, end)});
    return true;
  }

  PointerEvent point(PointerEvent::Kind kind, const Vec3& world) const {
    const Vec3 s = e_.worldToScreen(world);
    return PointerEvent{kind, s.x, s.y};
  }

  Scenario& sc_;
  Engine& e_;
};

}  // namespace

AutoplayResult autoplay(Scenario& sc, Engine& e, int playThroughs, double patience) {
  AutoplayResult r;
  int starts = 0;
  bool endLive = false;
  double lastProgress = e.clock().now();
  const int id = e.trace().addListener([&](const std::string& line) {
    const std::string event = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (event.rfind("start ", 0) == 0) {
      ++starts;
      endLive = false;
      lastProgress = e.clock().now();
    } else if (event == "button btnReload on") {
      endLive = true;
    }
  });
  Player player(sc, e);
  // Touches are spaced like a child's: a moment to look between one and the next.
  const std::int64_t pause = std::max<std::int64_t>(1, std::llround(0.25 * e.clock().fps));
  while (!sc.stopped()) {
    if (e.currentScene() == 20 && endLive) {
      ++r.playThroughs;
      if (r.playThroughs >= playThroughs) {
        r.finished = true;
        break;
      }
      endLive = false;
      const SceneObject replay = e.world().find("btnReload");
      Vec3 p = e.world().bounds(replay).centre();
      const Vec3 s = e.worldToScreen(p);
      sc.step({{PointerEvent::Kind::move, s.x, s.y}, {PointerEvent::Kind::down, s.x, s.y}});
      sc.step({{PointerEvent::Kind::up, s.x, s.y}});
      sc.stepFrames(pause);
      continue;
    }
    if (player.act()) {
      sc.stepFrames(pause);
    } else {
      sc.step();
    }
    if (e.clock().now() - lastProgress > patience) {
      r.problem = "scene " + std::to_string(e.currentScene()) + " offered nothing to touch for " +
                  Trace::num(patience) + " game seconds";
      break;
    }
  }
  e.trace().removeListener(id);
  r.scenes = starts;
  r.gameSeconds = e.clock().now();
  if (!r.finished && r.problem.empty()) r.problem = "the run stopped before the play-through ended";
  return r;
}

std::string autoplaySummary(const AutoplayResult& r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "autoplay: %d play-throughs, %d scenes, %s game seconds", r.playThroughs,
                r.scenes, Trace::num(r.gameSeconds).c_str());
  return buf;
}

}  // namespace loaf
