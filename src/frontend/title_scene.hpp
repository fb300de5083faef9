// Scene 0, the title: the title and the buttons slide in, the privacy notice opens and closes, the
// store and policy pages open in the browser, and play starts a play-through.
#pragma once

#include "frame/scene_behaviour.hpp"
#include "platform/engine/registry.hpp"

namespace loaf {

class script_1 : public SceneBehaviour {
 public:
  static inline const Needs needs{.fields = {{"privacyCanvas", Field::object}},
                                  .names = {"title", "play", "rate_us", "privacy"}};
  explicit script_1(const BehaviourSettings& s);
  void start() override;

  Sequence main();
  void play();
  void rate_us();
  void notice();
  void letsPlay();
  void Go();
  void showNotice();

  SceneObject privacyCanvas;
};

}  // namespace loaf
