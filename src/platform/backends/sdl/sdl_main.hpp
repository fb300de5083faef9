// Drawing the engine's current frame, for whoever needs pixels without a window.
#pragma once

#include <string>

#include "platform/engine/registry.hpp"

namespace loaf {

class Engine;

// Renders the current frame in software at the engine's viewport size and writes it as PNG.
bool renderToPng(Engine& engine, const std::string& file, std::string& error);

// The preference file in the per-user data folder, its folder made; "" with `problem` when there can be
// none (no home, or a home that cannot be written).
std::string defaultPrefsFile(std::string& problem);

// Plays in a window until the player closes it; returns the exit status.
struct Options;
int runWindow(const Options& options, const char* argv0, const GameRegistration& game);

}  // namespace loaf
