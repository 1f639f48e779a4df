#include "tests/players.h"

namespace players {

std::string Process::readLine() {
  std::string line;
  char c;
  while (readSome(&c, 1) == 1 && c != '\n')
    if (c != '\r') line += c;
  return line;
}

int Process::finish(std::string* output) {
  go();
  std::string rest;
  char buf[512];
  for (int n; (n = readSome(buf, sizeof buf)) > 0;) rest.append(buf, static_cast<size_t>(n));
  if (output) {
    // A C runtime that writes text ends its lines with CR LF on Windows.
    output->clear();
    for (size_t i = 0; i < rest.size(); ++i)
      if (!(rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n')) *output += rest[i];
  }
  return waitForExit();
}

}  // namespace players
