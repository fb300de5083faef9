/*
 * Times how long lively() has been false, measured on the engine's game clock. A sign of life or a
 * change of scene restarts the count; once it reaches kStallSeconds, check() raises one fault,
 * whose text ends with what waiting() gathers from the sequence runner.
 */
#include "platform/backends/headless/watchdog.hpp"

#include <map>

#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

bool StallWatch::lively() const {
  if (e_.tweens().moving()) return true;
  if (const AdService* ads = e_.services().ads; ads && ads->coversGame()) return true;
  bool live = false;
  const World& w = e_.world();
  w.forEachLive([&](SceneObject h) {
    if (live) return;
    const Object* o = w.get(h);
    // An emitter that has stopped still counts while particles remain, provided its object is
    // active in the hierarchy.
    if (o->emitter && (o->emitter->playing || !o->emitter->particles.empty()) && w.activeInHierarchy(h)) {
      live = true;
    } else if (o->button && liveButton(e_, h)) {
      live = true;
    }
  });
  return live || carriableObject(e_).valid();
}

std::string StallWatch::waiting() const {
  // Pending entries identify their owner by id, so the names are collected first from the
  // behaviours of live objects.
  std::map<std::uint64_t, std::string> who;
  e_.world().forEachLive([&](SceneObject h) {
    for (const auto& b : e_.world().get(h)->behaviours) who[b->id()] = b->who();
  });
  std::string out;
  for (const SequenceRunner::Pending& p : e_.runner().pending()) {
    out += out.empty() ? "" : "; ";
    const auto it = who.find(p.owner);
    out += it == who.end() ? std::string("a removed behaviour") : it->second;
    const std::string name = p.name.empty() ? std::string() : " \"" + p.name + "\"";
    if (p.call) {
      out += ": the delayed call" + name + " (after " + Trace::num(p.seconds) + " s, " + Trace::num(p.left) +
             " s left)";
    } else {
      out += (name.empty() ? std::string(": a sequence not filed by name") : ": the sequence" + name) +
             " in a wait of " + Trace::num(p.seconds) + " s (" + Trace::num(p.left) + " s left)";
    }
  }
  return out.empty() ? "nothing waits: no sequence, no delayed call" : "waiting: " + out;
}

void StallWatch::check() {
  const double now = e_.clock().now();
  if (e_.currentScene() != scene_) {
    scene_ = e_.currentScene();
    stillSince_ = now;
    reported_ = false;
  }
  if (lively()) {
    stillSince_ = now;
    reported_ = false;
    return;
  }
  // The 1e-9 absorbs rounding in the clock, so 29.9999999999 s counts as 30. After a report,
  // nothing more is raised until lively() holds again or the scene changes.
  if (reported_ || now - stillSince_ < kStallSeconds - 1e-9) return;
  reported_ = true;
  e_.fault("stalled: for " + Trace::num(kStallSeconds) +
           " game seconds nothing could be touched, nothing moved and no advertisement showed; " + waiting());
}

}  // namespace loaf
