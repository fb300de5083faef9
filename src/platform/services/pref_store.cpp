#include "platform/services/pref_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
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

#include "platform/engine/file_read.hpp"
#include "platform/engine/text.hpp"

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

std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// Holds the lock on the preference file's folder, which every copy of the game takes to save, for as
// long as it lives. Where no lock can be had (a file system without them) the save goes on without.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
#ifndef __EMSCRIPTEN__
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
#else
    (void)folder;
#endif
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// What a read of the file found.
struct Read {
  enum Kind { whole, missing, unreadable, folder, corrupt } kind = missing;
  std::string text;     // kind whole
  std::string problem;  // unreadable, folder, corrupt
};

Read readWhole(const std::string& path) {
  Read r;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return r;
    r.kind = Read::unreadable;
    r.problem = "cannot be examined (" + osError(errno) + ")";
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.kind = Read::folder;
    r.problem = "is a folder, not a file";
    return r;
  }
  r.kind = Read::unreadable;
  if (!S_ISREG(st.st_mode)) {
    r.problem = "is not a regular file";
    return r;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.problem = "cannot be read (" + osError(errno) + ")";
    return r;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      r.text.append(buf, static_cast<std::size_t>(n));
      if (r.text.size() > FilePrefStore::kMaxBytes) {
        ::close(fd);
        r.kind = Read::corrupt;
        r.problem = "is larger than 1 MB";
        r.text.clear();
        return r;
      }
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      r.problem = "cannot be read (" + osError(err) + ")";
      r.text.clear();
      return r;
    }
  }
  ::close(fd);
  r.kind = Read::whole;
  return r;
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
    const std::string where = "the value of " + quote(key) + " ";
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

// The values a read holds, or the problem that makes it corrupt.
std::optional<std::string> valuesOf(Read& r, Values& out) {
  if (r.kind == Read::missing) return std::nullopt;
  if (r.kind == Read::corrupt) return r.problem;
  std::optional<std::string> problem = parseValues(r.text, out);
  if (problem) r.kind = Read::corrupt;
  return problem;
}

// Where a corrupt file is kept: FILE.corrupt, or the first of FILE.corrupt.2, .3 ... not taken, so that
// no earlier one is lost (the hundredth and later share the last name).
std::string asideName(const std::string& file) {
  const std::string first = file + ".corrupt";
  struct stat st {};
  if (::lstat(first.c_str(), &st) != 0) return first;
  std::string name;
  for (int n = 2; n <= 100; ++n) {
    name = first + "." + std::to_string(n);
    if (::lstat(name.c_str(), &st) != 0) break;
  }
  return name;
}

}  // namespace

FilePrefStore::FilePrefStore(std::string path, Warn warn) : path_(std::move(path)), warn_(std::move(warn)) {
  const std::string file = followLinks(path_);
  const FolderLock lock(folderOf(file));
  // A temporary left by a write that was cut short holds nothing the file does not; a live write of
  // another copy of the game holds the lock, so none is under way.
  const std::string tmp = file + ".tmp";
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(tmp.c_str());

  Read r = readWhole(file);
  if (r.kind == Read::missing) return;
  if (r.kind == Read::unreadable) {
    found_ = Found::unreadable;
    if (warn_)
      warn_(path_ + ": " + r.problem +
            "; playing on from defaults without saving, and leaving the file as it is");
    return;
  }
  if (r.kind == Read::folder) {
    found_ = Found::corrupt;
    if (warn_) warn_(path_ + ": " + r.problem + "; starting from defaults");
    return;
  }
  Values loaded;
  if (const std::optional<std::string> problem = valuesOf(r, loaded)) {
    found_ = Found::corrupt;
    if (warn_)
      warn_(path_ + ": " + *problem + "; starting from defaults, and keeping the file as " + asideName(file));
    return;
  }
  values_ = std::move(loaded);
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
  unsaved_.insert_or_assign(std::string(key), value);
  write();
}

void FilePrefStore::flush() {
  if (!unsaved_.empty()) write();
}

// Under the folder's lock: what the file holds now, with this run's changes on top, written beside it,
// made durable, and renamed into place.
bool FilePrefStore::write() {
  // What could not be read is never written over: the changes live for this run only, as warned.
  if (found_ == Found::unreadable) {
    unsaved_.clear();
    return true;
  }
  const std::string file = followLinks(path_);
  auto fail = [this](const std::string& what) {
    if (warn_ && !reported_)
      warn_(path_ + ": could not save (" + what + "); keeping the change for this run");
    reported_ = true;
    return false;
  };
  const std::string folder = folderOf(file);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return fail("the folder " + folder + ": " + osError(errno));
  if (!S_ISDIR(st.st_mode)) return fail("the folder " + folder + ": " + osError(ENOTDIR));
  const FolderLock lock(folder);

  Read now = readWhole(file);
  Values merged;
  if (now.kind == Read::unreadable) return fail(now.problem);
  if (now.kind == Read::folder) {
    // An empty folder in the file's place gives way below; a full one does not.
    merged = values_;
  } else if (const std::optional<std::string> problem = valuesOf(now, merged)) {
    // Corrupt now: kept aside, never lost. It was warned of at the start if it was corrupt then.
    const std::string aside = asideName(file);
    if (::rename(file.c_str(), aside.c_str()) != 0 && errno != ENOENT)
      return fail("keeping the old file as " + aside + ": " + osError(errno));
    if (found_ != Found::corrupt && warn_)
      warn_(path_ + ": " + *problem + "; keeping the file as " + aside +
            " and saving the game's choices anew");
    merged = values_;
  }
  found_ = Found::usable;
  for (const auto& [key, value] : unsaved_) merged.insert_or_assign(key, value);

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : merged) doc[key] = value;
  const std::string data = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  // One name, not one per process: under the lock one save is under way at a time, and what a save cut
  // short left behind is cleared at the next start.
  const std::string tmp = file + ".tmp";
  std::string problem;
  if (!writeFlushed(tmp, data, 0644, problem)) return fail(tmp + ": " + problem);
  int renamed = ::rename(tmp.c_str(), file.c_str());
  if (renamed != 0 && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) &&
      ::rmdir(file.c_str()) == 0)
    renamed = ::rename(tmp.c_str(), file.c_str());
  if (renamed != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail("renaming " + tmp + ": " + osError(err));
  }

  // Make the rename itself durable. Not every file system allows this; the data is in place anyway.
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  values_ = std::move(merged);
  unsaved_.clear();
  reported_ = false;
  return true;
}

// ---- Where the window keeps them -------------------------------------------------------------------

namespace {

// Makes `folder` and any missing folder above it, each for the player alone.
bool makeFolders(const std::filesystem::path& folder, std::string& problem) {
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    problem = "cannot make the folder " + at.string() + " (" + osError(errno) + ")";
    return false;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = "cannot make the folder " + folder.string() + " (" + osError(ENOTDIR) + ")";
    return false;
  }
  return true;
}

bool absolute(const char* dir) {
  return dir && dir[0] == '/';
}

}  // namespace

std::string userPrefsFile(const char* xdgDataHome, const char* home, std::string& problem) {
  std::filesystem::path data;
  if (absolute(xdgDataHome)) {
    data = xdgDataHome;
  } else if (absolute(home)) {
    data = std::filesystem::path(home) / ".local" / "share";
  } else {
    problem = "neither XDG_DATA_HOME nor HOME names a folder to keep them in";
    return {};
  }
  const std::filesystem::path folder = data / "FieldToLoaf" / "field-to-loaf";
  if (!makeFolders(folder, problem)) return {};
  return (folder / "prefs.json").string();
}

}  // namespace loaf
