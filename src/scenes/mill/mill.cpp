/*
 * Enters the mill's types in the registry under string names, the five scene classes as
 * controllers and the other two as behaviours. Drag is registered once here and shared by the four
 * scenes that carry things.
 */
#include "scenes/mill/mill.hpp"

#include "interaction/drag.hpp"
#include "scenes/mill/departure_scene.hpp"
#include "scenes/mill/feeding_scene.hpp"
#include "scenes/mill/grinding_flour.hpp"
#include "scenes/mill/grinding_scene.hpp"
#include "scenes/mill/harvest_scene.hpp"
#include "scenes/mill/lifter_scene.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerMillScenes(BehaviourRegistry& r) {
  r.behaviour<Drag>("Drag");
  r.controller<Script_9>("Script_9");
  r.controller<Script_10>("Script_10");
  r.controller<Script_11>("Script_11");
  r.controller<Script_12>("Script_12");
  r.controller<Script_13>("Script_13");
  r.behaviour<GrindingFlour>("GrindingFlour");
}

}  // namespace loaf
