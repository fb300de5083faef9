#include "game.hpp"

#include <algorithm>

#include "frame/advertisement_script.hpp"
#include "frame/attention_effects.hpp"
#include "frame/game_manager.hpp"
#include "frame/parental_gate.hpp"
#include "frame/parents_choices.hpp"
#include "frame/scene_table.hpp"
#include "frontend/background_music.hpp"
#include "frontend/end_scene.hpp"
#include "frontend/loading_scene.hpp"
#include "frontend/parents_corner.hpp"
#include "frontend/parents_texts.hpp"
#include "frontend/title_scene.hpp"
#include "interaction/effects.hpp"
#include "platform/engine/scene_check.hpp"
#include "scenes/bakery/bakery.hpp"
#include "scenes/field/field.hpp"
#include "scenes/mill/mill.hpp"

namespace loaf {
namespace {

// Every frame, before the pointer: the grown-ups' sound choices, then the assist mode.
void everyFrame(Stage& stage, std::vector<PointerEvent>& events) {
  auto& game = dynamic_cast<GameManager&>(stage.gameState());
  const bool effects = soundEffectsOn(stage.prefs());
  const bool music = musicOn(stage.prefs());
  const int sound = (effects ? 1 : 0) | (music ? 2 : 0);
  if (sound != game.soundApplied) {
    stage.setSoundOn(effects, music);
    game.soundApplied = sound;
  }
  assistPointer(stage, game.assist, events);
}

// The scenes the play-through may load next from scene `index`: the loading interstitial opens the
// chapter its next count gives; the others go where the scene table routes them.
std::vector<int> scenesAfter(Stage& stage, int index) {
  if (index == kLoadingScene) {
    const int chapter = chapterScene(dynamic_cast<GameManager&>(stage.gameState()).adCount + 1);
    return chapter >= 0 ? std::vector<int>{chapter} : std::vector<int>{};
  }
  std::vector<int> out;
  if (const int next = nextScene(index); next >= 0) out.push_back(next);
  if (index >= 0 && index < kSceneCount) {
    for (int r : kScenes[static_cast<std::size_t>(index)].routes) {
      if (r >= 0 && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
  }
  return out;
}

AdService::Cover fullScreenAd(int index) {
  switch (fullScreenAdOf(index)) {
    case SceneAd::interstitial:
      return AdService::Cover::interstitial;
    case SceneAd::video:
      return AdService::Cover::video;
    case SceneAd::none:
      break;
  }
  return AdService::Cover::nothing;
}

}  // namespace

void registerGameBehaviours(BehaviourRegistry& r) {
  r.scenes = kSceneTable;
  // What the assist mode, autoplay and the screen marks look for.
  r.roles = {
      .hints = {"hand"}, .next = "nextButton", .closes = {"rateClose", "gateClose"}, .replay = "btnReload"};
  r.gameState<GameManager>();
  r.sceneCheck = checkSceneAndPanels;
  r.everyFrame = everyFrame;
  r.scenesAfter = scenesAfter;
  r.fullScreenAdOf = fullScreenAd;

  // The frame.
  r.behaviour<AdvertisementScript>("AdvertisementScript");
  r.behaviour<ButtonEffect>("ButtonEffect");
  r.behaviour<ScaleBtnEffect>("ScaleBtnEffect");
  r.behaviour<ParentalGate>("ParentalGate");
  // The panels added at run time: the gate's card, the "not yet" of a button that asks while it rests, and
  // in a browser page the grown-ups' corner's word on keeping the game on the home screen.
  r.panel("parental_gate", "ParentalGate");
  r.panel("gate_not_yet");
  r.panel("home_screen_hint");

  // The front-end scenes.
  r.controller<script_1>("script_1");
  r.controller<script_2>("script_2");
  r.controller<Script_21>("Script_21");
  r.behaviour<BgSoundController>("BgSoundController");
  r.behaviour<ParentsCorner>("ParentsCorner");
  r.behaviour<ParentsText>("ParentsText");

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
