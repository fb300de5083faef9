// Reading the files that come from outside (scenes, art, sounds): only regular files, and only up to a
// size, so that a pipe, a device or a link to one in a file's place is refused by name instead of
// waited on or read forever. And writing the files the game makes (screenshots, the preferences) whole or
// not at all.
#pragma once

#include <cstddef>
#include <string>

namespace loaf {

// Reads the whole file into `out`. False with `problem` set ("cannot open the file", "is a folder, not a
// file", "is not a regular file", "is larger than 4 MB", "cannot read the file (...)").
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem);

// Whether the path names a regular file (after links); false with `problem` set as above.
bool isRegularFile(const std::string& path, std::string& problem);

// Writes `data` as the whole of the file at `path`, or fails leaving no part of it: the bytes go to a
// temporary file beside it, are flushed to disk, and the temporary is renamed over the file (an earlier
// file stays as it was until then). A link is written through, the link kept. A device or a pipe in the
// file's place (/dev/stdout, say) is written into as it is. False with `problem` ("cannot write the file
// (No space left on device)", "is a folder, not a file", ...).
bool writeWholeFile(const std::string& path, const std::string& data, std::string& problem);

// The file a path leads to: its links followed to their end (a link to a file not there yet leads to
// where it would be), so that a write replaces the file and keeps the link.
std::string followLinks(const std::string& path);

// The first half of replacing a file whole, the rename over it being the second: writes `data` into a
// new file `tmp` (made with `mode`, less the umask), flushes it to disk and closes it. False with
// `problem` ("cannot make the file (...)", "cannot write the file (No space left on device)"), and `tmp`
// removed again.
bool writeFlushed(const std::string& tmp, const std::string& data, unsigned mode, std::string& problem);

}  // namespace loaf
