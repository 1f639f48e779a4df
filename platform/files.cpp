/*
 * Turns a game path into the system's form, replacing every slash and backslash with the system's
 * separator.
 */
#include "platform/files.h"

namespace platform {

std::string nativePath(const std::string& gamePath) {
  const char separator = pathSeparator();
  std::string p = gamePath;
  // Both kinds are replaced, so "\data\e.dat" becomes "/data/e.dat" on Linux.
  for (char& c : p)
    if (c == '/' || c == '\\') c = separator;
  return p;
}

}  // namespace platform
