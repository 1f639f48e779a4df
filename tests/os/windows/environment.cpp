// What a test asks of Windows's environment.
#include <cstdlib>

#include "platform/os/windows/utf16.h"
#include "tests/testkit.h"

namespace testkit {

const char* const kPlayerDataVariable = "LOCALAPPDATA";

std::optional<std::string> variable(const char* name) {
  const wchar_t* v = ::_wgetenv(platform::widen(name).c_str());
  if (!v) return std::nullopt;
  return platform::narrow(v);
}

void setVariable(const char* name, const std::optional<std::string>& value) {
  // UTF-16, so that a value that is not ASCII arrives whole. An empty value removes the variable
  // there, as nothing does.
  ::_wputenv_s(platform::widen(name).c_str(), value ? platform::widen(*value).c_str() : L"");
}

bool runsAsRoot() {
  return false;
}

}  // namespace testkit
