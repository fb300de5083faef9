/*
 * Fills the behaviour registry with the run's state type, the scene check and the game's
 * behaviours and controllers, each under a string name. SceneBehaviour::attach finds a type by
 * that name or by its class, and reports a fault for one not registered.
 */
#include "frame/game.hpp"

#include "frame/advertisement_script.hpp"
#include "frame/attention_effects.hpp"
#include "frame/game_manager.hpp"
#include "frame/scene_check.hpp"
#include "frontend/background_music.hpp"
#include "frontend/end_scene.hpp"
#include "frontend/loading_scene.hpp"
#include "frontend/title_scene.hpp"
#include "interaction/effects.hpp"
#include "scenes/bakery/bakery.hpp"
#include "scenes/field/field.hpp"
#include "scenes/mill/mill.hpp"

namespace loaf {

void registerGameBehaviours(BehaviourRegistry& r) {
  // SceneBehaviour::game() casts the engine's state to this type and aborts the program when the
  // cast fails.
  r.gameState<GameManager>();
  r.sceneCheck = checkSceneDesc;

  // The frame.
  r.behaviour<AdvertisementScript>("AdvertisementScript");
  r.behaviour<ButtonEffect>("ButtonEffect");
  r.behaviour<ScaleBtnEffect>("ScaleBtnEffect");

  // The front-end scenes.
  r.controller<script_1>("script_1");
  // The scene table names controllers by these strings, so spelling and case must agree with it:
  // script_2, but Script_21.
  r.controller<script_2>("script_2");
  r.controller<Script_21>("Script_21");
  r.behaviour<BgSoundController>("BgSoundController");

  // The stage scenes.
  registerFieldScenes(r);
  registerMillScenes(r);
  registerBakeryScenes(r);

  // Effects the scene files place.
  r.behaviour<ArrowEffect>("ArrowEffect");
  r.behaviour<PlayButtonTween>("PlayButtonTween");
  r.behaviour<DownArrowEffect>("DownArrowEffect");
  r.behaviour<LeftArrowEffect>("LeftArrowEffect");
  r.behaviour<Rotation>("Rotation");
  r.behaviour<BlinkEffect>("BlinkEffect");
}

}  // namespace loaf
