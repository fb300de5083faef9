#include "scenes/field/field.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerFieldScenes(BehaviourRegistry& r) {
  (void)r;
}

}  // namespace loaf
