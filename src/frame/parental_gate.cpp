#include "frame/parental_gate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services/settings.hpp"

namespace loaf {
namespace {

ParentalGate* gateOn(Stage& stage, SceneObject spot) {
  for (Behaviour* b : stage.behavioursOf(spot)) {
    if (auto* gate = dynamic_cast<ParentalGate*>(b)) return gate;
  }
  return nullptr;
}

// The ring's segments: faint until the hold reaches them.
constexpr float kFaint = 0.22f;

}  // namespace

ParentalGate::ParentalGate() {
  step("close", &ParentalGate::close);
}

void ParentalGate::ask(SceneBehaviour& asker, std::function<void()> passed) {
  Stage& stage = asker.stage();
  if (!stage.settings().parentalGate) {
    passed();
    return;
  }
  if (ParentalGate* open = gateOn(stage, stage.find("gateHold")); open && !open->done_) return;
  stage.spawn("parental_gate");
  ParentalGate* gate = gateOn(stage, stage.find("gateHold"));
  if (!gate) return;
  gate->passed_ = std::move(passed);
  gate->asker_ = asker.id();
  stage.note("gate open");
}

void ParentalGate::onPress() {
  if (done_) return;
  holding_ = true;
  pressedAt_ = stage().time();
}

void ParentalGate::onCarry() {
  if (!holding_ || done_) return;
  // The finger must stay on the spot: sliding off is letting go.
  const Vec3 s = stage().pointerScreen();
  const Vec3 p = stage().pointerToWorld(s.x, s.y, 0);
  if (!getBounds(self()).contains(p.x, p.y)) {
    cancel();
    return;
  }
  const double held = stage().time() - pressedAt_;
  // Game time is a whole number of frames; the tolerance keeps 180 frames at 60 fps from falling short.
  if (held + 1e-9 >= kHoldSeconds) {
    fill(kRingSegments);
    pass();
    return;
  }
  fill(std::clamp(static_cast<int>(std::floor(held / kHoldSeconds * kRingSegments)), 0, kRingSegments));
}

void ParentalGate::onRelease() {
  if (holding_ && !done_) cancel();
}

void ParentalGate::close() {
  if (!done_) cancel();
}

void ParentalGate::fill(int lit) {
  if (lit == lit_) return;
  for (int i = 1; i <= kRingSegments; ++i) {
    const float a = i <= lit ? 1.0f : kFaint;
    if ((i <= lit) != (i <= lit_)) setSpriteColor("gateRing" + std::to_string(i), 1, 1, 1, a);
  }
  lit_ = lit;
}

void ParentalGate::pass() {
  stage().note("gate passed");
  putAway();
  // What the gate guarded belongs to the behaviour that asked; it may have gone with its scene.
  if (passed_ && stage().behaviourAlive(asker_)) passed_();
}

void ParentalGate::cancel() {
  stage().note("gate cancelled");
  putAway();
}

void ParentalGate::putAway() {
  done_ = true;
  holding_ = false;
  destroy("parentalGate");
}

}  // namespace loaf
