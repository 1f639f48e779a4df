// The environment's variables where the C library has POSIX's setenv (Linux, and Emscripten's
// copy of them under Node).
#include <cstdlib>

#include "tests/testkit.h"

namespace testkit {

std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void setVariable(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

}  // namespace testkit
