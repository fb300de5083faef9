#include "scenes/mill/mill.hpp"

#include "interaction/drag.hpp"

namespace loaf {

// One line per controller: r.controller<Script_N>("Script_N");
void registerMillScenes(BehaviourRegistry& r) {
  r.behaviour<Drag>("Drag");
}

}  // namespace loaf
