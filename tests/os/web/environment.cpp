// What a test asks of the environment it has under Node: Emscripten's own copy of the variables
// (the program sees its own, not Node's), and Node's own user.
#include <emscripten/emscripten.h>

#include "tests/testkit.h"

namespace testkit {

// A page has no player's data folder; the variable is the desktop's, and nothing reads it here.
const char* const kPlayerDataVariable = "XDG_DATA_HOME";

// Node's user: as root the file system's permissions hold no one back.
EM_JS(int, morofin_node_user, (), {
  return typeof process === "object" && process.getuid ? process.getuid() : -1;
});

bool runsAsRoot() {
  return morofin_node_user() == 0;
}

}  // namespace testkit
