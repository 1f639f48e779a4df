// What a test asks of Linux's environment.
#include <unistd.h>

#include <cstdlib>

#include "tests/testkit.h"

namespace testkit {

const char* const kPlayerDataVariable = "XDG_DATA_HOME";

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

bool runsAsRoot() {
  return ::geteuid() == 0;
}

}  // namespace testkit
