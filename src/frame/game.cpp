#include "frame/game.hpp"

#include "frame/advertisement_script.hpp"
#include "frame/attention_effects.hpp"
#include "frontend/background_music.hpp"
#include "frontend/end_scene.hpp"
#include "frontend/loading_scene.hpp"
#include "frontend/title_scene.hpp"
#include "interaction/effects.hpp"

namespace loaf {

using Kind = FieldSpec::Kind;

void registerGameBehaviours(BehaviourRegistry& r) {
  // The frame.
  r.add<AdvertisementScript>("AdvertisementScript",
                             {{"bannerUnitId", Kind::string}, {"interstitialUnitId", Kind::string}});
  r.add<ButtonEffect>("ButtonEffect");
  r.add<ScaleBtnEffect>("ScaleBtnEffect");

  // The front-end scenes.
  r.add<script_1>("script_1", {{"privacyCanvas", Kind::object}}, {"title", "play", "rate_us", "privacy"}, {},
                  true);
  r.add<script_2>("script_2", {}, {"dot1", "dot2", "dot3"}, {}, true);
  r.add<Script_21>("Script_21", {}, {"truck", "tyre1", "tyre2", "truckSound", "btnHome", "btnReload"}, {},
                   true);
  r.add<BgSoundController>("BgSoundController");

  // Effects the scene files place.
  r.add<ArrowEffect>("ArrowEffect");
  r.add<PlayButtonTween>("PlayButtonTween");
  r.add<DownArrowEffect>("DownArrowEffect");
  r.add<LeftArrowEffect>("LeftArrowEffect");
  r.add<Rotation>("Rotation");
  r.add<BlinkEffect>("BlinkEffect");
}

}  // namespace loaf
