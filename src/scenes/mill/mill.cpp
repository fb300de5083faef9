#include "scenes/mill/mill.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerMillScenes(BehaviourRegistry& r) {
  (void)r;
}

}  // namespace loaf
