// The field scenes' behaviour types, registered with the game.
#pragma once

#include "platform/engine/registry.hpp"

namespace loaf {

void registerFieldScenes(BehaviourRegistry& r);

}  // namespace loaf
