// The mill scenes' behaviour types, registered with the game.
#pragma once

#include "platform/engine/registry.hpp"

namespace loaf {

void registerMillScenes(BehaviourRegistry& r);

}  // namespace loaf
