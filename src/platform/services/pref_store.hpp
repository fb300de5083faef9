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
// to disk, then renamed over the old one, so a crash mid-write leaves either the old or the new file.
// A missing file means defaults; a corrupt one means defaults plus one warning, and is replaced on the
// next write.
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
  bool write() const;

  std::string path_;
  Warn warn_;
  std::map<std::string, int, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace loaf
