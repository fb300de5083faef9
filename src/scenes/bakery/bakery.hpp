// The bakery scenes' behaviour types, registered with the game.
#pragma once

#include "platform/engine/registry.hpp"

namespace loaf {

void registerBakeryScenes(BehaviourRegistry& r);

}  // namespace loaf
