// Scenes 5 and 6: one tap on the water button waters the field in three passes of the watering can,
// four emitters of drops at a time, and the roots grow; then the celebration plays and the next button
// shows.
#pragma once

#include <string>
#include <vector>

#include "frame/stage_controller.hpp"

namespace loaf {

// What the two watering scenes share; each scene gives its roots, how they start and how they grow,
// and its own first moment of the tap.
class WateringScene : public StageController {
 public:
  // One start scale and one growth tween serve the whole list of names, so the roots of a scene
  // can't differ in size or pace without changing this struct.
  struct Roots {
    std::vector<std::string> names;
    Vec3 start;
    ScaleTween grow;
  };

  // The derived constructor must hand over its complete set of roots here, because roots_ is
  // private and the class offers no setter.
  explicit WateringScene(Roots roots);
  // Neither scene below overrides this, so both open through the same code.
  void start() override;

  Sequence main();
  // Pure virtual, so WateringScene can't be created by itself and a further watering scene must
  // supply its own tap handler.
  virtual void water_button() = 0;
  // Returns a Sequence where water_button returns void: a coroutine can wait between the passes of
  // the can, while the tap handler has to return at once.
  Sequence water_button_action();
  Sequence root_scale();

 protected:
  // What the tap does at once, before the first pass slides.
  virtual void startWatering() = 0;
  // The number picks out four of the twelve waterParticles emitters for one pass. Give
  // stopSprayFrom the same number, or the drops it stops won't be the ones started here.
  void sprayFrom(int first);
  void stopSprayFrom(int first);

 private:
  // Private, so a scene sets its roots once through the constructor and its overrides can't reach
  // them afterwards.
  Roots roots_;
};

// Inherits the passes and the growth from WateringScene and adds its root list, its tap handler
// and its first moment of watering.
class script_6 : public WateringScene {
 public:
  // Twelve emitters make three passes of four. There are sixteen roots, and the first has no
  // number: root, then root1 to root15, so names built by counting from 1 would miss one.
  static inline const Needs needs{.names = {"water_button",
                                            "hand",
                                            "water",
                                            "water_2",
                                            "water3",
                                            "waterSound",
                                            "waterParticles1",
                                            "waterParticles2",
                                            "waterParticles3",
                                            "waterParticles4",
                                            "waterParticles5",
                                            "waterParticles6",
                                            "waterParticles7",
                                            "waterParticles8",
                                            "waterParticles9",
                                            "waterParticles10",
                                            "waterParticles11",
                                            "waterParticles12",
                                            "root",
                                            "root1",
                                            "root2",
                                            "root3",
                                            "root4",
                                            "root5",
                                            "root6",
                                            "root7",
                                            "root8",
                                            "root9",
                                            "root10",
                                            "root11",
                                            "root12",
                                            "root13",
                                            "root14",
                                            "root15"}};
  script_6();
  void water_button() override;

 protected:
  // Must not be called from the WateringScene constructor: while the base is being built this
  // override isn't in place yet, and the base version is pure.
  void startWatering() override;
};

// Runs on the same base as script_6, with other roots.
class script_7 : public WateringScene {
 public:
  // The water objects carry the same names as in script_6, since the shared base works on both
  // scenes; rename one and both lists need the change. The roots differ: twelve, numbered from
  // b_root1 to b_root12, with no unnumbered first one.
  static inline const Needs needs{.names = {"water_button",
                                            "hand",
                                            "water",
                                            "water_2",
                                            "water3",
                                            "waterSound",
                                            "waterParticles1",
                                            "waterParticles2",
                                            "waterParticles3",
                                            "waterParticles4",
                                            "waterParticles5",
                                            "waterParticles6",
                                            "waterParticles7",
                                            "waterParticles8",
                                            "waterParticles9",
                                            "waterParticles10",
                                            "waterParticles11",
                                            "waterParticles12",
                                            "b_root1",
                                            "b_root2",
                                            "b_root3",
                                            "b_root4",
                                            "b_root5",
                                            "b_root6",
                                            "b_root7",
                                            "b_root8",
                                            "b_root9",
                                            "b_root10",
                                            "b_root11",
                                            "b_root12"}};
  script_7();
  void water_button() override;

 protected:
  void startWatering() override;
};

}  // namespace loaf
