// Other players under Node: a WebAssembly program starts no processes and takes no locks, and a
// page has one player. Each of these does nothing; the tests that need them are left out of the
// web's run (tests/os/web/tests.cmake).
#include "tests/players.h"

namespace players {

namespace fs = std::filesystem;

// Never started: no process, no pipes.
Process::Process(const std::vector<std::string>&) {}
Process::~Process() = default;
void Process::kill() {
  killed_ = process_ != -1;
}
int Process::readSome(char*, int) {
  return 0;
}
void Process::go() {
  in_ = -1;
}
int Process::waitForExit() {
  return process_ == -1 || out_ == -1 || killed_ ? -1 : 0;
}

LockHolder::LockHolder(const fs::path&) {
  locked_ = handle_ != -1;
}
LockHolder::~LockHolder() = default;

// No score writer is started here, nor anyone else's copy of the game; and no file has an owner
// or a mode to hand over.
std::vector<std::string> scoreWriter(const fs::path&, const std::vector<std::string>&) {
  return {};
}
std::optional<std::vector<std::string>> asPlayer(std::vector<std::string>) {
  return std::nullopt;
}
void giveToPlayer(const fs::path&) {}
void openToAll(const fs::path&) {}

}  // namespace players
