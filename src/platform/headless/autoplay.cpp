#include "platform/headless/autoplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/services/ad_service.hpp"

namespace loaf {
namespace {

// Behaviours that make an object ask for the eye: the rocking and the pulses the controllers attach,
// and the placed effects that breathe or squeeze a control.
bool isAttention(const std::string& type) {
  return type == "ButtonEffect" || type == "ScaleBtnEffect" || type == "PlayButtonTween" ||
         type == "ArrowEffect";
}

// What an indicator beside a control does to point at it.
bool isPointer(const std::string& type) {
  return isAttention(type) || type == "DownArrowEffect" || type == "LeftArrowEffect";
}

bool hasLive(const Object& o, bool (*pred)(const std::string&)) {
  for (const auto& b : o.behaviours) {
    if (b->started() && !b->removed() && pred(b->type())) return true;
  }
  return false;
}

bool isDrag(const std::string& type) {
  return type == "Drag";
}

class Player {
 public:
  Player(PointerDriver& sc, Engine& e) : sc_(sc), e_(e) {}

  // One decision: touch something, or let a frame pass. Returns true when it touched something.
  bool act() {
    if (e_.services().ads && e_.services().ads->coversGame()) return false;
    const World& w = e_.world();
    // The rating panel, when it is up, is closed first; so is a parental gate a stray tap opened.
    if (tapIfLive(w.find("rateClose"))) return true;
    if (tapIfLive(w.find("gateClose"))) return true;
    // The end scene's buttons are the play-through's own business (see autoplay()).
    if (e_.currentScene() == 20) return false;
    if (const SceneObject carried = draggable(); carried.valid()) return carry(carried);
    // Next, once it shows.
    if (tapIfLive(w.find("nextButton"))) return true;
    // The one control that is enabled and marked.
    SceneObject best;
    int bestScore = 0;
    w.forEachLive([&](SceneObject h) {
      // A control tapped twice that never went dead in between does nothing: try something else.
      if (const auto t = tapsSinceOff_.find(w.get(h)->name); t != tapsSinceOff_.end() && t->second >= 2)
        return;
      const int score = markScore(h);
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
      if (!panelButton.valid() && o->ui && liveButton(h) && !triedInPanel_.count(o->name)) {
        Vec3 p;
        if (reachable(h, p)) panelButton = h;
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
  bool visible(SceneObject h) const {
    const World& w = e_.world();
    const Object* o = w.get(h);
    if (!o || !w.activeInHierarchy(h)) return false;
    if (o->sprite && o->sprite->color.a < 0.05f) return false;
    const Vec3 c = w.bounds(h).centre();
    return std::fabs(c.x) < w.halfWidth() && std::fabs(c.y) < w.halfHeight();
  }

  // A point inside the object where a press reaches it (nothing lies on top there).
  bool reachable(SceneObject h, Vec3& at) const {
    const Rect r = e_.world().hitRect(h);
    for (float fy : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
      for (float fx : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
        const Vec3 p{r.min.x + (r.max.x - r.min.x) * fx, r.min.y + (r.max.y - r.min.y) * fy, 0};
        if (std::fabs(p.x) >= e_.world().halfWidth() || std::fabs(p.y) >= e_.world().halfHeight()) continue;
        if (e_.topAt(p) == h) {
          at = p;
          return true;
        }
      }
    }
    return false;
  }

  bool liveButton(SceneObject h) const {
    const Object* o = e_.world().get(h);
    return o && o->button && o->button->enabled && visible(h);
  }

  bool tapIfLive(SceneObject h) { return liveButton(h) && tap(h); }

  bool tap(SceneObject h) {
    Vec3 p;
    if (!reachable(h, p)) return false;
    ++tapsSinceOff_[e_.world().get(h)->name];
    sc_.step({point(PointerEvent::Kind::move, p), point(PointerEvent::Kind::down, p)});
    sc_.step({point(PointerEvent::Kind::up, p)});
    return true;
  }

  // How strongly an enabled control asks to be tapped: an attention effect on it or on a child, or the
  // hint hand showing beside it.
  int markScore(SceneObject h) const {
    const World& w = e_.world();
    const Object* o = w.get(h);
    if (!liveButton(h)) return 0;
    int score = 0;
    if (hasLive(*o, isAttention)) score += 2;
    for (SceneObject c : o->children) {
      if (const Object* k = w.get(c); k && hasLive(*k, isAttention)) score += 1;
    }
    // A pointer beside it: the hint hand, or an indicator that bobs or pulses on its own.
    const Rect mine = w.bounds(h);
    bool pointed = false;
    w.forEachLive([&](SceneObject m) {
      const Object* k = w.get(m);
      if (pointed || m == h || k->button || !visible(m)) return;
      const bool shown = k->sprite && k->sprite->shownByCode;
      if (k->name != "hand" && !hasLive(*k, isPointer) && !shown) return;
      const Rect a = w.bounds(m);
      const float gapX = std::max({0.0f, a.min.x - mine.max.x, mine.min.x - a.max.x});
      const float gapY = std::max({0.0f, a.min.y - mine.max.y, mine.min.y - a.max.y});
      pointed = gapX < 0.5f && gapY < 0.5f;
    });
    if (pointed) score += 3;
    return score;
  }

  SceneObject draggable() const {
    SceneObject found;
    e_.world().forEachLive([&](SceneObject h) {
      const Object* o = e_.world().get(h);
      if (!found.valid() && o->collider && o->collider->enabled && hasLive(*o, isDrag) && visible(h))
        found = h;
    });
    return found;
  }

  // Press on the object, carry it in a straight line until its position sits in the middle of the drop
  // zone, and let go.
  bool carry(SceneObject h) {
    const SceneObject zone = e_.world().find("rect1");
    Vec3 grip;
    if (!zone.valid() || !reachable(h, grip)) return false;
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
    } else if (event == "button btnReload on") {
      endLive = true;
    }
  });
  player.panelPatience_ = 2 * e.clock().fps;
  int sceneOfPanelTries = -1;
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
