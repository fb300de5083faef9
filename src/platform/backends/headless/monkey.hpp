// The monkey: random pointer events anywhere on the screen (taps, held presses, drags, releases), also on
// disabled controls and in the middle of animations, but never on the parental gate's number keys.
// Seeded, so a run that breaks something can be repeated exactly.
#pragma once

#include <cstdint>

#include "platform/backends/headless/scenario.hpp"
#include "platform/engine/engine.hpp"

namespace loaf {

void runMonkey(Scenario& scenario, Engine& engine, int events, std::uint32_t seed);

}  // namespace loaf
