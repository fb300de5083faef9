// Stand-in until the SDL2 backend lands: no window and no pixels yet.
#include "platform/cli.hpp"
#include "platform/renderer.hpp"

#include <cstdio>

namespace loaf {

bool renderToPng(Engine&, const std::string&, std::string& error) {
  error = "this build cannot draw yet";
  return false;
}

std::string defaultPrefsFile() { return {}; }

int runWindow(const Options&, const char*) {
  std::fprintf(stderr, "loaf: this build has no window yet; use --headless\n");
  return 2;
}

}  // namespace loaf
