// morofin: the title screen on the desktop.

#include "platform/runtime.h"
#include "platform/say.h"
#include "platform/sdl/sdl_provider.h"
#include "platform/text.h"
#include "rules/project.h"

int main() {
  platform::sdl::SdlProvider provider;
  // A provider that failed to open is reported, and the program exits with status 2 before any
  // runtime is built.
  if (!provider.ok()) {
    platform::sayProblem("%s", provider.problem().c_str());
    return 2;
  }
  // A font problem is only reported; the game still starts.
  if (!platform::Fonts::problem().empty())
    platform::sayProblem("%s", platform::Fonts::problem().c_str());
  platform::Runtime rt(provider, rules::morofinProject());
  return rt.run();
}
