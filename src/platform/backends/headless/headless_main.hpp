#pragma once

#include "platform/engine/registry.hpp"

namespace loaf {
struct Options;
// Runs without a window or audio device: a scenario, the monkey, or until a game time; returns the
// exit status.
int runHeadless(const Options& options, const char* argv0, const GameRegistration& game);
}  // namespace loaf
