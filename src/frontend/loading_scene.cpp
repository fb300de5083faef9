#include "frontend/loading_scene.hpp"

#include "frame/game_manager.hpp"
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
  tweenMove("dot1", {{"x", 2}, {"easetype", EaseCurve::easeInBounce}});
  co_await wait(1.5);
  tweenMove("dot2", {{"x", 2.3}, {"easetype", EaseCurve::easeInBounce}});
  co_await wait(1.5);
  tweenMove("dot3", {{"x", 2.6}, {"easetype", EaseCurve::easeInBounce}});
  co_await wait(1.5);
  stage().ads().prepareInterstitial();
  GameManager& game = GameManager::Instance();
  game.adCount += 1;
  switch (game.adCount) {
    case 1:
      loadScene(3);
      break;
    case 2:
      loadScene(13);
      break;
    case 3:
      loadScene(18);
      break;
    default:
      break;  // the flow never gets here; the dots stay where they are
  }
}

}  // namespace loaf
