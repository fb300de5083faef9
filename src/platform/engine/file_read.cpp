/*
 * Reads and writes whole files through POSIX descriptors, reporting failure as false with a short
 * text in `problem`. A read checks what the descriptor opened, then counts the bytes against the
 * limit as they arrive. A write resolves links first, then goes straight into a target that is not
 * a regular file, or through a flushed temporary and a rename. The system's reason travels in
 * errno, so it is taken before a close or unlink can change it.
 */
#include "platform/engine/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace loaf {
namespace {

std::string sizeText(std::size_t bytes) {
  // Only exact multiples are shortened: 4194304 gives "4 MB", 1500000 gives "1500000 bytes".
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
  // `why` is taken by value because the checkMode refusal passes `problem` itself. Clearing `out`
  // drops bytes already read.
  auto refuse = [&](std::string why) {
    ::close(fd);
    out.clear();
    problem = std::move(why);
    return false;
  };
  struct stat st {};
  // Asks the descriptor, not the path, so the file checked is the file read even if the path is
  // replaced meanwhile.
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

namespace {

std::string systemSays(const char* what, int err) {
  return std::string(what) + " (" + std::strerror(err) + ")";
}

// Repeats after short writes: if 60 of 100 bytes are taken, the next call offers the other 40. On
// false, errno holds the reason for the caller's message.
bool writeAllTo(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing would never end.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string followLinks(const std::string& path) {
  std::string at = path;
  // The limit ends a circle of links, which would otherwise be followed forever.
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    // readlink fails on a name that is not a link or does not exist, and that name is the end of
    // the chain.
    if (n <= 0) return at;
    target[n] = '\0';
    const std::filesystem::path next(target);
    // A relative target counts from the link's own folder: /a/link to b/c gives /a/b/c.
    at = next.is_absolute() ? next.string() : (std::filesystem::path(at).parent_path() / next).string();
  }
  return at;
}

bool writeFlushed(const std::string& tmp, const std::string& data, unsigned mode, std::string& problem) {
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    problem = systemSays("cannot make the file", errno);
    return false;
  }
  auto fail = [&](int err) {
    ::unlink(tmp.c_str());
    problem = systemSays("cannot write the file", err);
    return false;
  };
  // A file system that cannot flush (EINVAL) or is read-only (EROFS) has nothing more to make durable.
  if (!writeAllTo(fd, data) || (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)) {
    const int err = errno;
    ::close(fd);
    return fail(err);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return fail(errno);
  return true;
}

bool writeWholeFile(const std::string& path, const std::string& data, std::string& problem) {
  const std::string file = followLinks(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      problem = "is a folder, not a file";
      return false;
    }
    // Not a file to replace: the bytes go straight in.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      problem = systemSays("cannot open the file", errno);
      return false;
    }
    const bool written = writeAllTo(fd, data);
    const int err = errno;
    ::close(fd);
    if (!written) problem = systemSays("cannot write the file", err);
    return written;
  }
  // Beside the target, the temporary is in the same folder for the rename, which cannot cross file
  // systems; the process id keeps two running programs apart.
  const std::string tmp = file + ".tmp-" + std::to_string(::getpid());
  if (!writeFlushed(tmp, data, 0666, problem)) return false;
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    problem = systemSays("cannot put the file in place", errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace loaf
