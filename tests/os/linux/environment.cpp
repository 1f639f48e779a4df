// What a test asks of Linux's environment.
#include <unistd.h>

#include "tests/testkit.h"

namespace testkit {

const char* const kPlayerDataVariable = "XDG_DATA_HOME";

bool runsAsRoot() {
  return ::geteuid() == 0;
}

}  // namespace testkit
