// Reading the files that come from outside (scenes, art, sounds): only regular files, and only up to a
// size, so that a pipe, a device or a link to one in a file's place is refused by name instead of
// waited on or read forever.
#pragma once

#include <cstddef>
#include <string>

namespace loaf {

// Reads the whole file into `out`. False with `problem` set ("cannot open the file", "is a folder, not a
// file", "is not a regular file", "is larger than 4 MB", "cannot read the file (...)").
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem);

// Whether the path names a regular file (after links); false with `problem` set as above.
bool isRegularFile(const std::string& path, std::string& problem);

}  // namespace loaf
