#include "scenes/bakery/bakery.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerBakeryScenes(BehaviourRegistry& r) {
  (void)r;
}

}  // namespace loaf
