#include "platform/engine/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace loaf {
namespace {

std::string sizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

bool checkMode(const struct stat& st, std::string& problem) {
  if (S_ISDIR(st.st_mode)) {
    problem = "is a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
    return false;
  }
  return true;
}

}  // namespace

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem) {
  out.clear();
  // Opened without waiting, so that a pipe in the file's place is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open the file";
    return false;
  }
  auto refuse = [&](std::string why) {
    ::close(fd);
    out.clear();
    problem = std::move(why);
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return refuse(std::string("cannot read the file (") + std::strerror(errno) + ")");
  if (!checkMode(st, problem)) return refuse(problem);
  const std::string tooLarge = "is larger than " + sizeText(maxBytes);
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return refuse(tooLarge);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return refuse(std::string("cannot read the file (") + std::strerror(errno) + ")");
    }
    out.append(buf, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (out.size() > maxBytes) return refuse(tooLarge);
  }
  ::close(fd);
  return true;
}

bool isRegularFile(const std::string& path, std::string& problem) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    problem = "cannot open the file";
    return false;
  }
  return checkMode(st, problem);
}

}  // namespace loaf
