/*
 * Works out the desktop's whole-number scale on Linux. An explicit scale hint wins when it is a
 * plain number from 1 to 99 that scaleForDpi maps back to itself at 96 dots per inch times that
 * number. Otherwise the Xft.dpi of the X resources goes through scaleForDpi, and with no resources
 * the scale is 1.
 */
#include "platform/scale.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {
namespace {

// A whole number from 1 to 99, or 0.
int wholeScale(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // At most two digits once trimmed: "07" gives 7, while "00" and "100" give 0.
  if (s.empty() || s.size() > 2) return 0;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Xft.dpi from the resource text ("name:<blanks>value" lines), or 0.
double xftDpi(std::string_view res) {
  constexpr std::string_view kName = "Xft.dpi:";
  while (!res.empty()) {
    const size_t end = res.find('\n');
    std::string_view line = res.substr(0, end);
    res = end == std::string_view::npos ? std::string_view{} : res.substr(end + 1);
    // Only a line that starts exactly with the name counts, and the first such line decides even
    // when its value is bad.
    if (line.substr(0, kName.size()) != kName) continue;
    const std::string value(line.substr(kName.size()));
    char* rest = nullptr;
    const double dpi = std::strtod(value.c_str(), &rest);
    // strtod skips the blanks after the colon; a NaN fails the range test.
    if (rest == value.c_str() || !(dpi > 0 && dpi < 100000)) return 0;
    return dpi;
  }
  return 0;
}

}  // namespace

int desktopScale(const ScaleHints& hints) {
  if (hints.gdkScale && *hints.gdkScale)
    if (int n = wholeScale(hints.gdkScale); n >= 1 && n == scaleForDpi(96.0 * n)) return n;
  return hints.xResources ? scaleForDpi(xftDpi(hints.xResources)) : 1;
}

}  // namespace platform
