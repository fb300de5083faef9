#include "frame/parental_gate.hpp"

#include <cmath>
#include <utility>

#include "frontend/parents_texts.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/settings.hpp"

namespace loaf {
namespace {

ParentalGate* gateOn(Stage& stage, SceneObject card) {
  Object* o = stage.engine().world().get(card);
  if (!o) return nullptr;
  for (auto& b : o->behaviours) {
    if (auto* gate = dynamic_cast<ParentalGate*>(b.get()); gate && !b->removed()) return gate;
  }
  return nullptr;
}

// Keys this close (in key widths, centre to centre) sit side by side or corner to corner.
constexpr float kNeighbourKeys = 1.8f;

// Two keys a finger reaches one after the other without aiming: the same key, or keys next to each
// other on the card (a slide, a sweep along a row, a hand coming down on two at once).
bool closeTogether(Stage& stage, int a, int b) {
  if (a == b) return true;
  const Rect ka = stage.getBounds(stage.find("gateKey" + std::to_string(a)));
  const Rect kb = stage.getBounds(stage.find("gateKey" + std::to_string(b)));
  const Vec3 d = ka.centre() - kb.centre();
  return std::hypot(d.x, d.y) < kNeighbourKeys * ka.width();
}

// Three digits, each far on the card from the one before it and the first two different from the last.
std::array<int, ParentalGate::kDigits> drawDigits(Stage& stage, GateState& state) {
  if (!state.seeded) {
    state.digits.seed(stage.engine().config().seed ^ 0x5bd1e995u);
    state.seeded = true;
  }
  // The generator's own output (not a library distribution), so every platform draws the same digits.
  auto next = [&state] { return static_cast<int>(state.digits() % 10u); };
  std::array<int, ParentalGate::kDigits> d{};
  d[0] = next();
  for (std::size_t i = 1; i < d.size(); ++i) {
    do {
      d[i] = next();
    } while (closeTogether(stage, d[i - 1], d[i]) || (i == 2 && d[i] == d[0]));
  }
  return d;
}

// While the gate rests, the button that asked for it wiggles with a soft plop: not yet.
void notYet(Stage& stage) {
  const Vec3 s = stage.pointerScreen();
  const SceneObject tapped = stage.topAt(stage.pointerToWorld(s.x, s.y, 0));
  if (const Object* o = stage.engine().world().get(tapped); o && o->button) {
    stage.note("nudge " + o->name);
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
