#include "platform/services/pref_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

namespace loaf {

// ---- MemoryPrefStore -------------------------------------------------------------------------------

bool MemoryPrefStore::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

int MemoryPrefStore::getInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void MemoryPrefStore::setInt(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), value);
}

// ---- FilePrefStore ---------------------------------------------------------------------------------

namespace {

using Values = std::map<std::string, int, std::less<>>;

std::string osError(int err) {
  return std::strerror(err);
}

// Reads the whole file into `text`. Returns an empty optional on success, else the problem, with
// `unreadable` set when the file is there but cannot be read at all (as against a folder in its place).
// A missing file is reported through `missing` rather than as a problem.
std::optional<std::string> readWhole(const std::string& path, std::string& text, bool& missing,
                                     bool& unreadable) {
  missing = false;
  unreadable = true;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      missing = true;
      return std::nullopt;
    }
    return "cannot be examined (" + osError(errno) + ")";
  }
  if (S_ISDIR(st.st_mode)) {
    unreadable = false;
    return std::string("is a folder, not a file");
  }
  if (!S_ISREG(st.st_mode)) return std::string("is not a regular file");

  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "cannot be read (" + osError(errno) + ")";
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      int err = errno;
      ::close(fd);
      return "cannot be read (" + osError(err) + ")";
    }
  }
  ::close(fd);
  unreadable = false;
  return std::nullopt;
}

// Turns the file's text into values. Returns the problem if it is not a JSON object of ints.
std::optional<std::string> parseValues(const std::string& text, Values& out) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::string("is empty");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return "not valid JSON at byte " + std::to_string(e.byte);
  } catch (const nlohmann::json::exception&) {
    // The parser also refuses numbers too large for a double.
    return std::string("holds a number too large to read");
  }
  if (!doc.is_object()) return std::string("is not a JSON object");

  for (const auto& [key, value] : doc.items()) {
    const std::string where = "the value of \"" + key + "\" ";
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return where + "is out of range";
      out[key] = static_cast<int>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return where + "is out of range";
      out[key] = static_cast<int>(v);
    } else if (value.is_number_float()) {
      double d = value.get<double>();
      if (std::isfinite(d) && d == std::floor(d) &&
          (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()))
        return where + "is out of range";
      return where + "is not an integer";
    } else {
      return where + "is not a number";
    }
  }
  return std::nullopt;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FilePrefStore::FilePrefStore(std::string path, Warn warn) : path_(std::move(path)), warn_(std::move(warn)) {
  // A temporary left by a write that was cut short holds nothing the file does not.
  const std::string tmp = path_ + ".tmp";
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(tmp.c_str());

  std::string text;
  bool missing = false;
  bool unreadable = false;
  std::optional<std::string> problem = readWhole(path_, text, missing, unreadable);
  if (!problem && missing) return;
  if (problem && unreadable) {
    found_ = Found::unreadable;
    if (warn_)
      warn_(path_ + ": " + *problem +
            "; playing on from defaults without saving, and leaving the file as it is");
    return;
  }
  if (!problem) {
    Values loaded;
    problem = parseValues(text, loaded);
    if (!problem) {
      values_ = std::move(loaded);
      return;
    }
    found_ = Found::corrupt;
    if (warn_)
      warn_(path_ + ": " + *problem + "; starting from defaults, and keeping the file as " + path_ +
            ".corrupt");
    return;
  }
  if (warn_) warn_(path_ + ": " + *problem + "; starting from defaults");
}

bool FilePrefStore::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

int FilePrefStore::getInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void FilePrefStore::setInt(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), value);
  dirty_ = !write();
}

void FilePrefStore::flush() {
  if (dirty_) dirty_ = !write();
}

// Writes the whole map beside the file, makes it durable, then renames it into place. While earlier
// changes are still unsaved (dirty_), a failure has been reported already and is not reported again.
bool FilePrefStore::write() {
  // What could not be read is never written over: the changes live for this run only, as warned.
  if (found_ == Found::unreadable) return true;
  auto fail = [this](const std::string& what, int err) {
    if (warn_ && !dirty_)
      warn_(path_ + ": could not save (" + what + ": " + osError(err) + "); keeping the change for this run");
    return false;
  };
  if (found_ == Found::corrupt) {
    const std::string aside = path_ + ".corrupt";
    if (::rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT)
      return fail("keeping the old file as " + aside, errno);
    found_ = Found::usable;
  }

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  const std::string data = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  const std::filesystem::path target(path_);
  std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("creating the folder " + folder.string(), ec.value());
  }

  const std::string tmp = path_ + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("opening " + tmp, errno);
  if (!writeAll(fd, data)) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail("writing " + tmp, err);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail("flushing " + tmp, err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail("closing " + tmp, err);
  }
  int renamed = ::rename(tmp.c_str(), path_.c_str());
  if (renamed != 0 && errno == EISDIR && ::rmdir(path_.c_str()) == 0) {
    // An empty folder in the file's place (seen as corrupt at load) gives way; a full one does not.
    renamed = ::rename(tmp.c_str(), path_.c_str());
  }
  if (renamed != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail("renaming " + tmp, err);
  }

  // Make the rename itself durable. Not every file system allows this; the data is in place anyway.
  const std::string dir = folder.empty() ? std::string(".") : folder.string();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace loaf
