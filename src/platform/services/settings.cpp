/*
 * Turns a JSON settings file into a Settings value laid over built-in defaults, and stops at the
 * first thing wrong with it. load() takes the text from readWhole(), parses it, starts from
 * defaults() and overwrites one field per key after checking the value. The checks report through
 * fail(), which throws a SettingsError, so a caller gets a complete Settings or none. isWebUrl()
 * judges addresses here and again in Stage::openUrl before a page is opened.
 */
#include "platform/services/settings.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/engine/text.hpp"

namespace loaf {

// parentalGate is not set here and keeps its in-class value, true.
Settings Settings::defaults() {
  Settings s;
  s.storeUrl = "https://play.google.com/store/apps/details?id=org.fieldtoloaf.game";
  s.privacyUrl = "https://fieldtoloaf.org/privacy";
  s.packageId = "org.fieldtoloaf.game";
  // Ends in "id=" because appDetailsPage() joins packageId to it with nothing between.
  s.storeAppDetailsUrl = "https://play.google.com/store/apps/details?id=";
  s.bannerUnitId = "house-banner";
  s.interstitialUnitId = "house-interstitial";
  s.adNetwork = "house";
  s.volume = 1.0f;
  s.mute = false;
  return s;
}

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& problem) {
  throw SettingsError(file + ": " + problem);
}

[[noreturn]] void fail(const std::string& file, std::string_view key, const std::string& problem) {
  throw SettingsError(file + ": " + excerpt(key) + ": " + problem);
}

// Far beyond every key at its longest.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

std::string readWhole(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    fail(path, std::string("cannot be read (") + std::strerror(errno) + ")");
  if (S_ISDIR(st.st_mode)) fail(path, "is a folder, not a settings file");
  // Refused before the open below, since opening a named pipe for reading can block until
  // something writes to it.
  if (!S_ISREG(st.st_mode)) fail(path, "is not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxSettingsBytes) fail(path, "is larger than 1 MB");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, std::string("cannot be read (") + std::strerror(errno) + ")");
  std::string text;
  char buf[65536];
  // The last block usually comes up short, which makes read() fail, so gcount() decides whether
  // there are bytes to keep. A file of 70000 bytes gives 65536, then 4464, then 0, which ends the
  // loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // The file may grow while it is read.
    if (text.size() > kMaxSettingsBytes) fail(path, "is larger than 1 MB");
  }
  // End of file also ends the loop; bad() tells a real read error from it.
  if (in.bad()) fail(path, "cannot be read");
  return text;
}

std::string typeName(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "true/false";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "a list";
  return "an object";
}

// The returned reference points into v, so it lasts no longer than the parsed document; load()
// copies what it keeps.
const std::string& needString(const std::string& file, std::string_view key, const nlohmann::json& v) {
  if (!v.is_string()) fail(file, key, "must be a string, not " + typeName(v));
  return v.get_ref<const std::string&>();
}

std::string webUrl(const std::string& file, std::string_view key, const nlohmann::json& v) {
  const std::string& s = needString(file, key, v);
  if (!isWebUrl(s)) fail(file, key, "must be an http:// or https:// address, not " + quote(s));
  return s;
}

// Spelled out as ASCII ranges so that the locale has no say and the bytes of a multi-byte UTF-8
// letter are refused.
bool isPackageChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

// Unicode white space and C1 controls, as UTF-8 byte sequences (ASCII is checked separately).
bool isWideSpaceAt(std::string_view s, std::size_t i) {
  // Reads without a bounds check, so each test below looks at left first. The cast matters where
  // char is signed: 0xC2 would otherwise compare as a negative number.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  if (left >= 2 && b(0) == 0xC2 && b(1) >= 0x80 && b(1) <= 0xA0) return true;  // C1 controls, NBSP
  if (left >= 3 && b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return true;  // U+1680
  if (left >= 3 && b(0) == 0xE2 && b(1) == 0x80 &&
      ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return true;  // U+2000..200A, U+2028, U+2029, U+202F
  if (left >= 3 && b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return true;  // U+205F
  if (left >= 3 && b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return true;  // U+3000
  if (left >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return true;  // U+FEFF
  return false;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isWebUrl(const std::string& url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    // Tested at each byte. The wide sequences begin with UTF-8 lead bytes, so in valid text a
    // match cannot start in the middle of a character.
    if (c <= 0x20 || c == 0x7F || isWideSpaceAt(url, i)) return false;
  }
  std::string_view rest(url);
  if (startsWithNoCase(rest, "https://")) {
    rest.remove_prefix(8);
  } else if (startsWithNoCase(rest, "http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  // The host: the authority before any path, query or fragment, without user info and port.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // The last '@' ends the user info: "user@host:80" leaves "host:80".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {  // an IPv6 literal, "[::1]:8080"
    const std::size_t close = authority.find(']');
    // "[]" has its closing bracket at index 1 and is refused, as there is nothing inside.
    return close != std::string_view::npos && close > 1;
  }
  // "host:8080" leaves "host", while ":8080" leaves nothing and is refused.
  return !authority.substr(0, authority.find(':')).empty();
}

Settings Settings::load(const std::string& path) {
  const std::string text = readWhole(path);
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) fail(path, "is empty");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // parse_error derives from exception, so its handler has to stand first to report the byte
    // position.
    fail(path, "not valid JSON at byte " + std::to_string(e.byte));
  } catch (const nlohmann::json::exception&) {
    // The parser also refuses numbers too large for a double.
    fail(path, "holds a number too large to read");
  }
  if (!doc.is_object()) fail(path, "must hold a JSON object, not " + typeName(doc));

  Settings s = defaults();
  // A key given twice in the file reaches this loop once, with its last value.
  for (const auto& [key, value] : doc.items()) {
    if (key == "storeUrl") {
      s.storeUrl = webUrl(path, key, value);
    } else if (key == "privacyUrl") {
      s.privacyUrl = webUrl(path, key, value);
    } else if (key == "storeAppDetailsUrl") {
      s.storeAppDetailsUrl = webUrl(path, key, value);
    } else if (key == "packageId") {
      const std::string& id = needString(path, key, value);
      // The character loop below would let an empty id through, having nothing to object to.
      if (id.empty()) fail(path, key, "must not be empty");
      for (char c : id)
        if (!isPackageChar(c))
          fail(path, key, "may hold only letters, digits, '.' and '_', not " + quote(id));
      s.packageId = id;
    } else if (key == "bannerUnitId") {
      s.bannerUnitId = needString(path, key, value);
    } else if (key == "interstitialUnitId") {
      s.interstitialUnitId = needString(path, key, value);
    } else if (key == "adNetwork") {
      const std::string& network = needString(path, key, value);
      if (network != "none" && network != "house")
        fail(path, key, "must be \"none\" or \"house\", not " + quote(network));
      s.adNetwork = network;
    } else if (key == "volume") {
      if (!value.is_number()) fail(path, key, "must be a number, not " + typeName(value));
      const double v = value.get<double>();
      // Written as a negated range so that NaN would fail too. Whole numbers 0 and 1 pass, while
      // 1.5 is refused.
      if (!(v >= 0.0 && v <= 1.0)) fail(path, key, "must be between 0 and 1, not " + value.dump());
      s.volume = static_cast<float>(v);
    } else if (key == "mute") {
      if (!value.is_boolean()) fail(path, key, "must be true or false, not " + typeName(value));
      s.mute = value.get<bool>();
    } else if (key == "parentalGate") {
      if (!value.is_boolean()) fail(path, key, "must be true or false, not " + typeName(value));
      s.parentalGate = value.get<bool>();
    } else {
      // Names are matched exactly, so "Volume" ends here instead of being ignored.
      fail(path, key, "unknown setting");
    }
  }
  return s;
}

}  // namespace loaf
