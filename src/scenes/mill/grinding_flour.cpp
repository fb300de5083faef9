#include "scenes/mill/grinding_flour.hpp"

namespace loaf {

namespace {
// Seconds into the pour at which the middle and the top of the grain come up.
constexpr double kMiddleUp = 1.3;
constexpr double kTopUp = 2.6;
// Seconds of grinding after which the top, the middle and the bottom of the grain are gone, and the sack
// shows half full and full.
constexpr double kTopGone = 0.9;
constexpr double kSackHalf = 1.4;
constexpr double kMiddleGone = 2.1;
constexpr double kBottomGone = 3.0;
constexpr double kSackFull = 3.2;
}  // namespace

GrindingFlour::GrindingFlour() {
  routine("watch", &GrindingFlour::watch);
}

void GrindingFlour::start() {
  slot2_ = getPosition("grainSlice2");
  slot3_ = getPosition("grainSlice3");
  const Vec3 park = getPosition("grainPark");
  setPosition("grainSlice2", park);
  setPosition("grainSlice3", park);
  startSequence(watch());
}

// Once a frame: the pour starts when the controller shows the hopper's grain, and the stone grinds while
// it hangs below the top of the grain's middle part.
Sequence GrindingFlour::watch() {
  double last = stage().time();
  while (true) {
    co_await wait(0);
    const double now = stage().time();
    const double dt = now - last;
    last = now;
    if (pourStart_ < 0 && getLocalScale("frontLayer").x > 0.5f) pourStart_ = now;
    if (pourStart_ >= 0 && !emptied_) {
      const double poured = now - pourStart_;
      if (poured >= kMiddleUp && poured - dt < kMiddleUp) setPosition("grainSlice2", slot2_);
      if (poured >= kTopUp && poured - dt < kTopUp) setPosition("grainSlice3", slot3_);
    }
    const bool grinding = getPosition("grinder").y < slot3_.y;
    if (grinding != puffing_) {
      puffing_ = grinding;
      if (grinding) {
        playParticles("flourPuffs");
      } else {
        stopParticles("flourPuffs");
      }
    }
    if (!grinding) continue;
    const double before = ground_;
    ground_ += dt;
    auto reached = [&](double t) { return ground_ >= t && before < t; };
    const Vec3 park = getPosition("grainPark");
    if (reached(kTopGone)) setPosition("grainSlice3", park);
    if (reached(kSackHalf)) setSpriteByName("flourSack", "half");
    if (reached(kMiddleGone)) setPosition("grainSlice2", park);
    if (reached(kBottomGone)) {
      setPosition("frontLayer", park);
      emptied_ = true;
    }
    if (reached(kSackFull)) setSpriteByName("flourSack", "full");
  }
}

}  // namespace loaf
