// Everything the game offers the engine: its behaviour types.
#pragma once

#include "platform/engine/registry.hpp"

namespace loaf {

// Registers every behaviour of the game (controllers, frame effects, interaction behaviours).
void registerGameBehaviours(BehaviourRegistry& registry);

}  // namespace loaf
