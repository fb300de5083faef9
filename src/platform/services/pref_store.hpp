// The preference store: integers by string key that survive restarts.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace loaf {

class PrefStore {
 public:
  virtual ~PrefStore() = default;
  virtual bool hasKey(std::string_view key) const = 0;
  virtual int getInt(std::string_view key, int fallback = 0) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual void flush() {}
};

// In memory only; tests and runs that must leave nothing behind.
class MemoryPrefStore : public PrefStore {
 public:
  bool hasKey(std::string_view key) const override;
  int getInt(std::string_view key, int fallback = 0) const override;
  void setInt(std::string_view key, int value) override;

 private:
  std::map<std::string, int, std::less<>> values_;
};

// A small JSON file, saved on every change. Two copies of the game (two windows), or a hand editing the
// file while the game runs, may change it too: so a save takes a lock on the file's folder, reads what
// the file holds now, changes only the keys this game changed, and writes the result to a temporary file
// beside it, flushed to disk and renamed over the old one. A crash mid-write leaves the old or the new
// file (and a temporary that the next start removes). A file reached through a link is written where
// the link leads, the link kept. The file's folder is not made: a missing folder is a failed save.
//
// A missing file means defaults. A file that cannot be read (no permission, not a regular file) means
// defaults plus one warning, and the game plays on in memory without ever writing over it. A corrupt one
// (or one larger than kMaxBytes) means defaults plus one warning; it is kept aside as FILE.corrupt (or
// FILE.corrupt.2, .3 ... when earlier ones are there) before the first fresh file is written.
class FilePrefStore : public PrefStore {
 public:
  using Warn = std::function<void(const std::string& message)>;
  // Far beyond the few keys the game keeps.
  static constexpr std::size_t kMaxBytes = 1 << 20;

  FilePrefStore(std::string path, Warn warn);

  bool hasKey(std::string_view key) const override;
  int getInt(std::string_view key, int fallback = 0) const override;
  void setInt(std::string_view key, int value) override;
  void flush() override;

  const std::string& path() const { return path_; }

 private:
  // What lay at the path when the store opened.
  enum class Found { usable, unreadable, corrupt };

  bool write();

  std::string path_;
  Warn warn_;
  std::map<std::string, int, std::less<>> values_;
  // The changes of this run not yet on disk.
  std::map<std::string, int, std::less<>> unsaved_;
  Found found_ = Found::usable;
  // A failed save has been reported; the next is reported only after one has succeeded.
  bool reported_ = false;
};

// Where a window's preferences live: FieldToLoaf/field-to-loaf/prefs.json under XDG_DATA_HOME, or under
// HOME's .local/share when that is unset, empty or not an absolute path (the XDG rule). The folders are
// made (for the player alone) when missing. Returns the file, or "" with `problem` saying why there is no
// folder to keep the choices in.
std::string userPrefsFile(const char* xdgDataHome, const char* home, std::string& problem);

}  // namespace loaf
