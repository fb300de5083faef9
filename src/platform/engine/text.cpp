#include "platform/engine/text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace loaf {
namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the digits that start `s` at `i`.
std::size_t digitsAt(std::string_view s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && digit(s[i + n])) ++n;
  return n;
}

// The number of bytes of the UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t utf8At(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms and surrogates are not characters.
  if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0) || (c == 0xF0 && b(1) < 0x90) ||
      (c == 0xF4 && b(1) >= 0x90))
    return 0;
  return n;
}

std::string hex(const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string escaped(std::string_view s, std::size_t most, bool inQuotes) {
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (shown == most) {
      out += "\u2026";
      break;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7F) {
        out += hex("\\x%02x", c);
      } else if (inQuotes && (c == '"' || c == '\\')) {
        out += '\\';
        out += static_cast<char>(c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
    } else if (const std::size_t n = utf8At(s, i); n == 0) {
      out += hex("\\x%02x", c);
      ++i;
    } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      // The C1 controls: some terminals take U+009B as the start of a command.
      out += hex("\\u%04x", static_cast<unsigned char>(s[i + 1]));
      i += 2;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
    ++shown;
  }
  return out;
}

}  // namespace

bool parseDecimal(std::string_view s, double& out) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t whole = digitsAt(s, i);
  i += whole;
  std::size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digitsAt(s, i);
    i += fraction;
  }
  if (whole == 0 && fraction == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t power = digitsAt(s, i);
    if (power == 0) return false;
    i += power;
  }
  if (i != s.size()) return false;
  // What is left is a number strtod reads alike in every locale that keeps '.' (the program never
  // changes its locale).
  const std::string text(s);
  out = std::strtod(text.c_str(), nullptr);
  return true;
}

bool parseInteger(std::string_view s, long long lo, long long hi, long long& out) {
  const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
  if (s.size() == sign || digitsAt(s, sign) != s.size() - sign) return false;
  const std::string text(s);
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < lo || v > hi) return false;
  out = v;
  return true;
}

std::string excerpt(std::string_view s, std::size_t most) {
  return escaped(s, most, false);
}

std::string quote(std::string_view s, std::size_t most) {
  return "\"" + escaped(s, most, true) + "\"";
}

}  // namespace loaf
