/*
 * Runs other programs for the tests on Windows. Process starts a command with one pipe for its
 * standard input and one pipe shared by its standard output and standard error. It reads that
 * shared pipe until the child's end closes, then reports the exit code, or -1 after kill. Handles
 * are kept as intptr_t with -1 meaning none, and the destructor kills, drains and closes whatever
 * is still open. LockHolder holds an exclusive lock on one byte for as long as it lives, while
 * asPlayer gives nothing and the owner helpers do nothing.
 */
#include "platform/os/windows/utf16.h"
#include "tests/players.h"

namespace players {

namespace fs = std::filesystem;

namespace {

HANDLE handle(intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

// One argument as the C runtime's command-line parser reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A backslash counts only before a quote: in a\"b the one backslash becomes two, plus a third
    // that escapes the quote, while a\b keeps its single backslash.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

Process::Process(const std::vector<std::string>& command) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite;
  if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) return;
  if (!::CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    ::CloseHandle(inRead);
    ::CloseHandle(inWrite);
    return;
  }
  // Only the child's ends go to the child, so that closing ours ends its input.
  ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  std::wstring line;
  for (const auto& a : command) line += (line.empty() ? L"" : L" ") + quoted(platform::widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = outWrite;
  PROCESS_INFORMATION pi{};
  const std::wstring program = platform::widen(command.at(0));
  // With the program given as the application name, Windows does not search the path, so
  // command[0] must name the file itself.
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &si, &pi)) {
    ::CloseHandle(pi.hThread);
    process_ = reinterpret_cast<intptr_t>(pi.hProcess);
  }
  ::CloseHandle(inRead);
  ::CloseHandle(outWrite);
  in_ = reinterpret_cast<intptr_t>(inWrite);
  out_ = reinterpret_cast<intptr_t>(outRead);
}

Process::~Process() {
  if (process_ != -1) {
    kill();
    finish();
  }
  if (in_ != -1) ::CloseHandle(handle(in_));
  if (out_ != -1) ::CloseHandle(handle(out_));
}

void Process::kill() {
  // killed_ is set only when termination succeeds, and after that waitForExit reports -1 whatever
  // the exit code.
  if (process_ != -1 && ::TerminateProcess(handle(process_), 137)) killed_ = true;
}

int Process::readSome(char* buf, int size) {
  DWORD n = 0;
  // A failed read, such as a broken pipe after the child exits, counts as the end of the output.
  if (!::ReadFile(handle(out_), buf, static_cast<DWORD>(size), &n, nullptr)) return 0;
  return static_cast<int>(n);
}

void Process::go() {
  if (in_ != -1) ::CloseHandle(handle(in_));
  in_ = -1;
}

int Process::waitForExit() {
  // A second call also gives -1, because the handle is closed and process_ is reset below.
  if (process_ == -1) return -1;
  ::WaitForSingleObject(handle(process_), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(handle(process_), &code);
  ::CloseHandle(handle(process_));
  process_ = -1;
  return killed_ ? -1 : static_cast<int>(code);
}

LockHolder::LockHolder(const fs::path& file) {
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<intptr_t>(h);
  OVERLAPPED at{};
  // With Offset 0 and OffsetHigh 0x7FFFFFFF, the one locked byte sits at 0x7FFFFFFF00000000.
  // Without LOCKFILE_FAIL_IMMEDIATELY, the call waits until that byte is free.
  at.OffsetHigh = 0x7FFFFFFF;
  locked_ = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
}

LockHolder::~LockHolder() {
  if (handle_ != -1) ::CloseHandle(handle(handle_));
}

std::vector<std::string> scoreWriter(const fs::path& programFolder,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> command{MOROFIN_SCORE_WRITER, platform::narrow(programFolder.wstring())};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::optional<std::vector<std::string>> asPlayer(std::vector<std::string>) {
  return std::nullopt;
}

void giveToPlayer(const fs::path&) {}

void openToAll(const fs::path&) {}

}  // namespace players
