#include "frontend/title_scene.hpp"

#include "frame/attention_effects.hpp"
#include "frame/scene_table.hpp"
#include "platform/services/settings.hpp"

namespace loaf {

namespace {
// Every tap on a live button is heard at once, even one that leads to another scene or to the gate.
constexpr const char* kTapSound = "tap.ogg";
}  // namespace

script_1::script_1(const BehaviourSettings& s) : privacyCanvas(s.object("privacyCanvas")) {
  routine("main", &script_1::main);
  step("play", &script_1::play);
  step("rate_us", &script_1::rate_us);
  step("notice", &script_1::notice);
  step("letsPlay", &script_1::letsPlay);
  step("Go", &script_1::Go);
}

void script_1::start() {
  game().adCount = 0;
  setButtonEnabled("rate_us", false);
  setButtonEnabled("play", false);
  startSequence(main());
}

Sequence script_1::main() {
  co_await wait(0.2);
  tweenMove("title", {.y = 1.214275, .time = 0.3, .ease = EaseCurve::easeInBounce});
  co_await wait(0.3);
  tweenMove("play", {.y = -1.610366, .time = 0.3, .ease = EaseCurve::easeInBounce});
  setButtonEnabled("play", true);
  tweenMove("rate_us", {.x = -2.2955534, .time = 0.3, .ease = EaseCurve::easeInBounce});
  setButtonEnabled("rate_us", true);
  tweenMove("privacy", {.y = -0.05, .time = 0.5, .ease = EaseCurve::easeInOutBack});
  setButtonEnabled("privacy", true);
  setLocalScale("privacy", {1, 1, 0});
  attach<ButtonEffect>("privacy");
}

void script_1::play() {
  stage().playEffect(kTapSound);
  loadScene(nextScene(kTitleScene));
}

void script_1::rate_us() {
  stage().playEffect(kTapSound);
  openPage(stage().settings().storeUrl);
}

// The notice is the grown-ups' corner as well (sound, music, the assist mode), so it opens behind the
// parental gate.
void script_1::notice() {
  stage().playEffect(kTapSound);
  askGrownUp([this] { showNotice(); });
}

void script_1::showNotice() {
  setActive(privacyCanvas, true);
  setButtonEnabled("play", false);
  setButtonEnabled("privacy", false);
  setColliderEnabled("privacy", false);
  setButtonEnabled("rate_us", false);
}

void script_1::letsPlay() {
  stage().playEffect(kTapSound);
  setActive(privacyCanvas, false);
  setButtonEnabled("play", true);
  setButtonEnabled("privacy", true);
  setColliderEnabled("privacy", true);
  setButtonEnabled("rate_us", true);
}

void script_1::Go() {
  stage().playEffect(kTapSound);
  openPage(stage().settings().privacyUrl);
}

}  // namespace loaf
