// morofin in a page: the title screen on the page's canvas. main() returns once the first screen
// is on its way; the browser's events and timers drive the game from then on, so the provider and
// the runtime live as long as the page.
#include <emscripten/emscripten.h>

#include "platform/html5/html5_provider.h"
#include "platform/runtime.h"
#include "platform/say.h"
#include "platform/text.h"
#include "rules/project.h"

// clang-format off
EM_JS(int, morofin_page_has_canvas, (), {
  var c = document.getElementById("morofin");
  return c && c.getContext && c.getContext("2d", {alpha: false}) ? 1 : 0;
});
// clang-format on

int main() {
  if (!morofin_page_has_canvas()) {
    platform::sayProblem("the page has no 2D canvas with the id \"morofin\" to show the game in");
    return 2;
  }
  if (!platform::Fonts::problem().empty())
    platform::sayProblem("%s", platform::Fonts::problem().c_str());
  auto* provider = new platform::html5::Html5Provider;
  auto* rt = new platform::Runtime(*provider, rules::morofinProject());
  const int status = rt->run();
  // A start that failed has shown its error; the page then says the game has ended.
  if (rt->ended()) provider->pageEnded();
  return status;
}
