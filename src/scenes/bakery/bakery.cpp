/*
 * Enters seven stage controllers and the rating menu in the registry passed in, each type under a
 * string equal to its class name. A stage added here needs its header included above as well.
 */
#include "scenes/bakery/bakery.hpp"

#include "frontend/rate_menu.hpp"
#include "scenes/bakery/bread_placing.hpp"
#include "scenes/bakery/dough_conveyor.hpp"
#include "scenes/bakery/machine_stations.hpp"
#include "scenes/bakery/mixing_scene.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerBakeryScenes(BehaviourRegistry& r) {
  r.controller<Script_14>("Script_14");
  r.controller<Script_15>("Script_15");
  r.controller<Script_16>("Script_16");
  r.controller<Script_17>("Script_17");
  r.controller<Script_18>("Script_18");
  r.controller<Script_19>("Script_19");
  r.controller<Script_20>("Script_20");
  r.behaviour<RateMenu>("RateMenu");
}

}  // namespace loaf
