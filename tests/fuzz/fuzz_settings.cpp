// libFuzzer entry for one reader of outside input (see targets.hpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loaf::fuzz::settingsFile(data, size);
  return 0;
}
