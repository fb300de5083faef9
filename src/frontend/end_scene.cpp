/*
 * Plays the closing animation as one timed sequence and keeps both exits dead until it is over.
 * The start step shows the video ad, disables the two buttons and starts the sequence, whose last
 * lines enable them again. The button steps sound a tap first, then load a scene or open the store
 * page.
 */
#include "frontend/end_scene.hpp"

#include "frame/attention_effects.hpp"
#include "frame/scene_table.hpp"

#include "platform/services/ad_service.hpp"
#include "platform/services/settings.hpp"

namespace loaf {

namespace {
// Every tap on a live button is heard at once, even one that leads to another scene.
constexpr const char* kTapSound = "tap.ogg";
// The play-through's last journey ends with a fanfare as the truck stops.
constexpr const char* kFanfare = "fanfare.ogg";
}  // namespace

Script_21::Script_21() {
  routine("endScene", &Script_21::endScene);
  step("btnHome", &Script_21::btnHome);
  step("btnReload", &Script_21::btnReload);
  step("rate_us", &Script_21::rate_us);
}

void Script_21::start() {
  stage().ads().showVideoAd();
  setButtonEnabled("btnReload", false);
  setButtonEnabled("btnHome", false);
  startSequence(&Script_21::endScene);
}

// The waits add up to six seconds: 3 for the drive, then 1.5 for each button. Each button's tween
// takes 2 seconds, so its effect is attached half a second before the bounce ends.
Sequence Script_21::endScene() {
  tweenMove("truck", {.x = -2.25, .time = 3, .ease = EaseCurve::linear});
  tweenRotate("tyre1", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  tweenRotate("tyre2", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  playSound("truckSound");
  co_await wait(3);
  stopSound("truckSound");
  stage().playEffect(kFanfare);
  // The turns were given a speed and no time, so nothing ties them to the truck's three seconds;
  // they are stopped by hand.
  tweenStop("tyre1");
  tweenStop("tyre2");
  tweenMove("btnHome", {.y = -1.96, .time = 2, .ease = EaseCurve::easeOutBounce});
  co_await wait(1.5);
  attach<ButtonEffect>("btnHome");
  tweenMove("btnReload", {.x = 1.44, .time = 2, .ease = EaseCurve::easeOutBounce});
  co_await wait(1.5);
  attach<ButtonEffect>("btnReload");
  setButtonEnabled("btnReload", true);
  setButtonEnabled("btnHome", true);
}

void Script_21::btnHome() {
  stage().playEffect(kTapSound);
  loadScene(nextScene(kEndScene));
}

void Script_21::btnReload() {
  stage().playEffect(kTapSound);
  loadScene(replayScene());
}

void Script_21::rate_us() {
  stage().playEffect(kTapSound);
  openPage(stage().settings().storeUrl);
}

}  // namespace loaf
