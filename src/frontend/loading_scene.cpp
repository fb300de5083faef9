#include "frontend/loading_scene.hpp"

#include "frame/scene_table.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

script_2::script_2() {
  routine("main", &script_2::main);
}

void script_2::start() {
  stage().ads().showInterstitial();
  startSequence(main());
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
