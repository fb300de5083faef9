/*
 * Enters six stage controllers in the registry passed in, each under its class name. These names
 * begin with a small letter, unlike the bakery's, and the strings follow that spelling.
 */
#include "scenes/field/field.hpp"

#include "scenes/field/truck_scenes.hpp"
#include "scenes/field/watering_scenes.hpp"
#include "scenes/field/wheat_scene.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerFieldScenes(BehaviourRegistry& r) {
  r.controller<script_3>("script_3");
  r.controller<script_4>("script_4");
  r.controller<script_5>("script_5");
  r.controller<script_6>("script_6");
  r.controller<script_7>("script_7");
  r.controller<script_8>("script_8");
}

}  // namespace loaf
