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

// A small JSON file, rewritten whole on every change: written to a temporary file beside it, flushed
// to disk, then renamed over the old one, so a crash mid-write leaves either the old or the new file
// (and a temporary that the next start removes). A missing file means defaults. A file that cannot be
// read (no permission, not a regular file) means defaults plus one warning, and the game plays on in
// memory without ever writing over it. A corrupt one means defaults plus one warning; it is kept aside
// as FILE.corrupt before the first fresh file is written.
class FilePrefStore : public PrefStore {
 public:
  using Warn = std::function<void(const std::string& message)>;
  FilePrefStore(std::string path, Warn warn);

  bool hasKey(std::string_view key) const override;
  int getInt(std::string_view key, int fallback = 0) const override;
  void setInt(std::string_view key, int value) override;
  void flush() override;

  const std::string& path() const { return path_; }

 private:
  // What lies at the path, as found when the store opened.
  enum class Found { usable, unreadable, corrupt };

  bool write();

  std::string path_;
  Warn warn_;
  std::map<std::string, int, std::less<>> values_;
  Found found_ = Found::usable;
  bool dirty_ = false;
};

}  // namespace loaf
