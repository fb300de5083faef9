#include "frame/parental_gate.hpp"

#include <cmath>
#include <utility>

#include "frontend/parents_texts.hpp"
#include "platform/services/settings.hpp"

namespace loaf {
namespace {

ParentalGate* gateOn(Stage& stage, SceneObject card) {
  for (Behaviour* b : stage.behavioursOf(card)) {
    if (auto* gate = dynamic_cast<ParentalGate*>(b)) return gate;
  }
  return nullptr;
}

// Keys this close (in key widths, centre to centre) sit side by side or corner to corner.
constexpr float kNeighbourKeys = 1.8f;

Vec3 keyCentre(Stage& stage, int digit) {
  return stage.getBounds(stage.find("gateKey" + std::to_string(digit))).centre();
}

// Two keys a finger reaches one after the other without aiming: the same key, or keys next to each
// other on the card (a slide, a hand coming down on two at once).
bool closeTogether(Stage& stage, int a, int b) {
  if (a == b) return true;
  const float width = stage.getBounds(stage.find("gateKey" + std::to_string(a))).width();
  const Vec3 d = keyCentre(stage, a) - keyCentre(stage, b);
  return std::hypot(d.x, d.y) < kNeighbourKeys * width;
}

// Three keys met in turn by a hand sweeping across the card one way.
bool oneSweep(Stage& stage, const std::array<int, ParentalGate::kDigits>& d) {
  const float a = keyCentre(stage, d[0]).x;
  const float b = keyCentre(stage, d[1]).x;
  const float c = keyCentre(stage, d[2]).x;
  return (a < b && b < c) || (a > b && b > c);
}

// Three different digits that no tapping without reading meets in turn: each key away from the one
// before it, and not three keys along one sweep of the card.
std::array<int, ParentalGate::kDigits> drawDigits(Stage& stage, GateState& state) {
  if (!state.seeded) {
    state.digits.seed(stage.secretSeed() ^ 0x5bd1e995u);
    state.seeded = true;
  }
  // The generator's own output (not a library distribution), so every platform draws the same digits.
  auto next = [&state] { return static_cast<int>(state.digits() % 10u); };
  std::array<int, ParentalGate::kDigits> d{};
  // About one draw in six keeps; a hundred in a row that do not is beyond any seed.
  for (int tries = 0; tries < 100; ++tries) {
    for (int& digit : d) digit = next();
    if (!closeTogether(stage, d[0], d[1]) && !closeTogether(stage, d[1], d[2]) && d[0] != d[2] &&
        !oneSweep(stage, d))
      break;
  }
  return d;
}

// While the gate rests, the button that asked for it wiggles with a soft plop: not yet.
void notYet(Stage& stage) {
  const Vec3 s = stage.pointerScreen();
  const SceneObject tapped = stage.topAt(stage.pointerToWorld(s.x, s.y, 0));
  if (stage.isLiveButton(tapped)) {
    stage.note("nudge " + stage.nameOf(tapped));
    stage.tweenShakeScale(tapped, {.x = 0.16, .y = 0.16, .time = 0.4});
  }
  SceneObject plop = stage.find("gateNotYet");
  if (!plop.valid()) plop = stage.spawn("gate_not_yet");
  stage.playSound(plop);
}

}  // namespace

ParentalGate::ParentalGate() {
  step("key", &ParentalGate::key);
  step("close", &ParentalGate::close);
}

void ParentalGate::ask(SceneBehaviour& asker, std::function<void()> passed) {
  Stage& stage = asker.stage();
  if (!stage.settings().parentalGate) {
    passed();
    return;
  }
  if (ParentalGate* open = gateOn(stage, stage.find("parentalGate")); open && !open->done_) return;
  GateState& state = dynamic_cast<GameManager&>(stage.gameState()).gate;
  if (stage.time() < state.shutUntil) {
    notYet(stage);
    return;
  }
  // A panel without its gate is refused whole (and reported), so no card shows that nothing takes away.
  ParentalGate* gate = gateOn(stage, stage.spawn("parental_gate"));
  if (!gate) return;
  gate->passed_ = std::move(passed);
  gate->asker_ = asker.id();
  gate->asked_ = drawDigits(stage, state);
  stage.setText(stage.find("gateHint"), gateRequest(parentsLanguage(stage.languages()), gate->asked_));
  std::string digits;
  for (int d : gate->asked_) digits += static_cast<char>('0' + d);
  stage.note("gate open " + digits);
}

void ParentalGate::key(int digit) {
  if (done_) return;
  GateState& state = game().gate;
  if (entered_ >= kDigits || digit != asked_[static_cast<std::size_t>(entered_)]) {
    if (++state.wrongInARow >= kWrongBeforeRest) {
      state.shutUntil = stage().time() + kRestSeconds;
      state.wrongInARow = 0;
    }
    cancel();
    return;
  }
  ++entered_;
  setSpriteColor("gateDot" + std::to_string(entered_), 1, 1, 1, 1);
  if (entered_ == kDigits) {
    state.wrongInARow = 0;
    pass();
  }
}

void ParentalGate::close() {
  if (!done_) cancel();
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
  destroy("parentalGate");
}

}  // namespace loaf
