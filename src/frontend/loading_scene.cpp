#include "frontend/loading_scene.hpp"

#include <array>

#include "frame/scene_table.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

script_2::script_2() {
  routine("main", &script_2::main);
}

void script_2::start() {
  stage().ads().showInterstitial();
  loadTheTruck();
  startSequence(main());
}

// The truck brings what the coming chapter starts from: seedlings for the farmyard, flour for the
// mixing, loaves for the packing. The scene file puts the seedlings on the bed and parks the others out
// of sight; the chosen load changes places with the seedlings (a move the trace does not show, so every
// visit plays out the same).
void script_2::loadTheTruck() {
  static constexpr std::array<const char*, 3> kLoads{"seedlingLoad", "flourLoad", "breadLoad"};
  const int arrival = game().adCount + 1;
  if (arrival < 2 || arrival > static_cast<int>(kLoads.size())) return;
  const char* load = kLoads[static_cast<std::size_t>(arrival - 1)];
  const Vec3 bed = getPosition("seedlingLoad");
  const Vec3 parked = getPosition(load);
  setPosition(load, bed);
  setPosition("seedlingLoad", parked);
}

Sequence script_2::main() {
  tweenMove("dot1", {.x = 2, .ease = EaseCurve::easeInBounce});
  co_await wait(1.5);
  tweenMove("dot2", {.x = 2.3, .ease = EaseCurve::easeInBounce});
  co_await wait(1.5);
  tweenMove("dot3", {.x = 2.6, .ease = EaseCurve::easeInBounce});
  co_await wait(1.5);
  stage().ads().prepareInterstitial();
  game().adCount += 1;
  // 1, 2 and 3 open the chapters at 3, 13 and 18; the play-through never gives another value, and with
  // one the dots simply stay where they are.
  if (const int chapter = chapterScene(game().adCount); chapter >= 0) loadScene(chapter);
}

}  // namespace loaf
