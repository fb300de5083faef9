// A folder of the test's own under the system's temporary folder, removed with everything in it when
// the object goes. Tests run side by side, so each gets a fresh name.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace loaf::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "loaf") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// One folder for the whole test process, removed at exit.
inline const TempDir& processTempDir() {
  static const TempDir dir("loaf_test");
  return dir;
}

}  // namespace loaf::testing
