#include "platform/backends/headless/autoplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {
namespace {

class Player {
 public:
  Player(PointerDriver& sc, Engine& e) : sc_(sc), e_(e) {}

  // One decision: touch something, or let a frame pass. Returns true when it touched something.
  bool act() {
    // A full-screen ad: its close control, once it works (in a window nobody else closes it).
    if (const AdService* ads = e_.services().ads; ads && ads->coversGame()) {
      if (!ads->canClose()) return false;
      const Vec3 c = e_.adCloseRect().centre();
      sc_.step({point(PointerEvent::Kind::move, c), point(PointerEvent::Kind::down, c)});
      sc_.step({point(PointerEvent::Kind::up, c)});
      return true;
    }
    const World& w = e_.world();
    const ScreenRoles& roles = e_.registry().roles;
    // A panel that covers the scene (the rating panel, a parental gate a stray tap opened) is closed first.
    for (const std::string& close : roles.closes) {
      if (tapIfLive(roleObject(e_, close))) return true;
    }
    // The end scene's buttons are the play-through's own business (see autoplay()).
    if (e_.currentScene() == e_.registry().scenes.end()) return false;
    if (const SceneObject carried = carriableObject(e_); carried.valid()) return carry(carried);
    // Next, once it shows.
    if (tapIfLive(roleObject(e_, roles.next))) return true;
    // The one control that is enabled and marked.
    SceneObject best;
    int bestScore = 0;
    w.forEachLive([&](SceneObject h) {
      // A control tapped twice that never went dead in between does nothing: try something else.
      if (const auto t = tapsSinceOff_.find(w.get(h)->name); t != tapsSinceOff_.end() && t->second >= 2)
        return;
      const int score = markScore(e_, h);
      if (score > bestScore ||
          (score == bestScore && score > 0 && w.get(h)->sceneOrder < w.get(best)->sceneOrder)) {
        best = h;
        bestScore = score;
      }
    });
    if (best.valid() && tap(best)) return true;
    // Nothing marked can be reached: a panel someone left open covers the scene. Its own controls are
    // tried in turn, once each, until the scene shows again.
    if (idleFrames_ < panelPatience_) return false;
    SceneObject panelButton;
    w.forEachLive([&](SceneObject h) {
      const Object* o = w.get(h);
      if (!panelButton.valid() && o->ui && liveButton(e_, h) && !triedInPanel_.count(o->name)) {
        Vec3 p;
        if (reachablePoint(e_, h, p)) panelButton = h;
      }
    });
    if (!panelButton.valid()) return false;
    triedInPanel_.insert(w.get(panelButton)->name);
    return tap(panelButton);
  }

  // Per control, taps since it last went dead.
  std::map<std::string, int> tapsSinceOff_;

  // Frames since the last touch; reset by the caller.
  std::int64_t idleFrames_ = 0;
  std::int64_t panelPatience_ = 120;
  std::set<std::string> triedInPanel_;

 private:
  bool tapIfLive(SceneObject h) { return liveButton(e_, h) && tap(h); }

  bool tap(SceneObject h) {
    Vec3 p;
    if (!reachablePoint(e_, h, p)) return false;
    ++tapsSinceOff_[e_.world().get(h)->name];
    sc_.step({point(PointerEvent::Kind::move, p), point(PointerEvent::Kind::down, p)});
    sc_.step({point(PointerEvent::Kind::up, p)});
    return true;
  }

  // Press on the object, carry it in a straight line until its position sits in the middle of the drop
  // zone, and let go.
  bool carry(SceneObject h) {
    const SceneObject zone = dropZone(e_);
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

  PointerDriver& sc_;
  Engine& e_;
};

// The headless runner's scenario as a driver.
class ScenarioDriver : public PointerDriver {
 public:
  explicit ScenarioDriver(Scenario& sc) : sc_(sc) {}
  void step(std::vector<PointerEvent> events) override { sc_.step(std::move(events)); }
  bool stopped() const override { return sc_.stopped(); }

 private:
  Scenario& sc_;
};

}  // namespace

AutoplayResult autoplay(Scenario& scenario, Engine& engine, int playThroughs, double patience) {
  ScenarioDriver driver(scenario);
  return autoplay(driver, engine, playThroughs, patience);
}

AutoplayResult autoplay(PointerDriver& sc, Engine& e, int playThroughs, double patience) {
  AutoplayResult r;
  int starts = 0;
  Player player(sc, e);
  bool endLive = false;
  double lastProgress = e.clock().now();
  // The end scene is over once its replay is live.
  const std::string replayLive = "button " + e.registry().roles.replay + " on";
  const int id = e.trace().addListener([&](const std::string& line) {
    const std::string event = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (event.rfind("button ", 0) == 0 && event.size() > 4 &&
        event.compare(event.size() - 4, 4, " off") == 0) {
      player.tapsSinceOff_.erase(event.substr(7, event.size() - 11));
    } else if (event.rfind("start ", 0) == 0) {
      player.tapsSinceOff_.clear();
      ++starts;
      endLive = false;
      lastProgress = e.clock().now();
    } else if (event == replayLive) {
      endLive = true;
    }
  });
  player.panelPatience_ = 2 * e.clock().fps;
  int sceneOfPanelTries = -1;
  // Touches are spaced like a child's: a moment to look between one and the next.
  const std::int64_t pause = std::max<std::int64_t>(1, std::llround(0.25 * e.clock().fps));
  while (!sc.stopped()) {
    if (e.currentScene() == e.registry().scenes.end() && endLive) {
      ++r.playThroughs;
      if (r.playThroughs >= playThroughs) {
        r.finished = true;
        break;
      }
      endLive = false;
      const SceneObject replay = roleObject(e, e.registry().roles.replay);
      Vec3 p = e.world().bounds(replay).centre();
      const Vec3 s = e.worldToScreen(p);
      sc.step({{PointerEvent::Kind::move, s.x, s.y}, {PointerEvent::Kind::down, s.x, s.y}});
      sc.step({{PointerEvent::Kind::up, s.x, s.y}});
      sc.stepFrames(pause);
      continue;
    }
    if (e.currentScene() != sceneOfPanelTries) {
      sceneOfPanelTries = e.currentScene();
      player.triedInPanel_.clear();
    }
    if (player.act()) {
      player.idleFrames_ = 0;
      sc.stepFrames(pause);
    } else {
      ++player.idleFrames_;
      sc.step({});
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
