// Small text helpers shared by the engine: comparing names, reading the numbers that come from outside
// (the command line, scenarios), and quoting outside text in messages.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace loaf {

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Every number from outside is read by one rule, decimal as people write it: an optional minus sign,
// digits with an optional decimal point, and for decimals an optional exponent ("2", "0.5", "-1",
// "1e18"). Hex ("0x10", "0x1p3"), "inf", "nan", a plus sign and spaces are not numbers here.
//
// True when `s` is written that way; `out` is then its value, which is infinite when it is too large
// for a double (the caller says what it makes of that).
bool parseDecimal(std::string_view s, double& out);
// True when `s` is a whole number in that notation (no point, no exponent) from `lo` to `hi`.
bool parseInteger(std::string_view s, long long lo, long long hi, long long& out);

// Outside text as it may appear in a message: at most `most` characters of it (an ellipsis marks a cut),
// with control characters and bytes that are not UTF-8 written as escapes (\n, \x1b, \u009b), so that
// nothing read from a file or a script can move the terminal's cursor or fill a screen.
std::string excerpt(std::string_view s, std::size_t most = 60);
// The same in double quotes, with quotes inside escaped.
std::string quote(std::string_view s, std::size_t most = 60);

}  // namespace loaf
