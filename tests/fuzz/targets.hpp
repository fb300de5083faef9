// The readers of outside input, each as one function that takes any bytes and must neither crash nor
// hang: the scene file loader, the settings file, the preference file and the scenario reader. libFuzzer
// drives them (tests/fuzz/fuzz_*.cpp); the unit tests replay every input kept in tests/fuzz/corpus/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace loaf::fuzz {

void sceneFile(const std::uint8_t* data, std::size_t size);
void settingsFile(const std::uint8_t* data, std::size_t size);
void prefsFile(const std::uint8_t* data, std::size_t size);
void scenario(const std::uint8_t* data, std::size_t size);

// Where the game's assets are (the scenario target plays the real title).
void setAssetsDir(const std::string& dir);

}  // namespace loaf::fuzz
