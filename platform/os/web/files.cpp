// The runtime's files in a page. The program folder is a folder of Emscripten's file system into
// which the page puts the files the game reads; the scores a player makes are kept in the
// browser's storage for the page's origin, which stands in front of that folder: a file is read
// from the storage when it holds it, else from the folder (the first scores shipped with the
// game). Under Node, where the tests run, there is no such storage and the files are the build
// machine's own.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.h"
#include "platform/os/web/browser_storage.h"
#include "platform/say.h"

// clang-format off
// The folder of the page's program in its file system, or of the test program under Node.
EM_JS(char*, morofin_program_folder, (), {
  var folder = "/morofin";
  if (typeof process === "object" && process.argv && process.argv.length > 1)
    folder = require("path").dirname(require("path").resolve(process.argv[1]));
  var size = lengthBytesUTF8(folder) + 1;
  var p = _malloc(size);
  stringToUTF8(folder, p, size);
  return p;
});
// clang-format on

namespace platform {

namespace fs = std::filesystem;

namespace {

// The storage's name of a file: the game's and the path inside the program folder, so that the
// same page served from another path of the same origin finds the same scores.
std::string storageKey(const std::string& path) {
  const std::string folder = executableFolder() + "/";
  const bool inside = path.compare(0, folder.size(), folder) == 0;
  return "morofin:" + (inside ? path.substr(folder.size()) : path);
}

ReadResult readFromFolder(const std::string& path, size_t maxBytes) {
  ReadResult r;
  std::error_code ec;
  if (!fs::exists(path, ec)) return r;
  if (fs::is_directory(path, ec)) {
    r.status = ReadResult::kUnreadable;
    r.error = "it is a folder";
    return r;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    r.status = ReadResult::kUnreadable;
    r.error = "it cannot be opened";
    return r;
  }
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  r.status = ReadResult::kOk;
  if (bytes.size() > maxBytes) {
    bytes.resize(maxBytes);
    r.status = ReadResult::kTooLarge;
  }
  r.bytes = std::move(bytes);
  return r;
}

std::string writeToFolder(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path p(path);
  if (fs::is_directory(p, ec)) return "a folder is in its place";
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  if (p.has_parent_path() && !fs::is_directory(p.parent_path(), ec))
    return "its folder cannot be made";
  const std::string temporary = path + ".new";
  {
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    if (!f) return "cannot create " + temporary;
    f << bytes;
    if (!f.flush()) return "cannot write " + temporary;
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return "cannot replace " + path;
  }
  return "";
}

}  // namespace

char pathSeparator() {
  return '/';
}

std::string executableFolder() {
  static const std::string folder = [] {
    char* p = morofin_program_folder();
    std::string s = p;
    std::free(p);
    return s;
  }();
  return folder;
}

bool setCurrentFolder(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0;
}

ReadResult readSmallFile(const std::string& path, size_t maxBytes) {
  if (web::hasBrowserStorage()) {
    web::StoredItem item = web::readStored(storageKey(path));
    if (item.bytes) {
      ReadResult r;
      r.status = ReadResult::kOk;
      if (item.bytes->size() > maxBytes) {
        item.bytes->resize(maxBytes);
        r.status = ReadResult::kTooLarge;
      }
      r.bytes = std::move(*item.bytes);
      return r;
    }
    if (!item.ok) {
      static bool said = false;
      if (!said)
        sayProblem("the browser's storage cannot be read (%s); the first scores are used",
                   item.error.c_str());
      said = true;
    }
  }
  return readFromFolder(path, maxBytes);
}

// A page has no home folder: the browser's storage is the player's own. Under Node the files are
// the build machine's, with its user's data folder found as on Linux.
std::string userDataFolder() {
  if (web::hasBrowserStorage()) return "";
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return "";
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string followLinks(const std::string& path) {
  std::error_code ec;
  std::string p = path;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = (target.is_absolute() ? target : fs::path(p).parent_path() / target).string();
  }
  return p;
}

bool canStoreAt(const std::string& path) {
  if (web::hasBrowserStorage()) return true;
  std::error_code ec;
  if (fs::exists(path, ec)) return fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK | W_OK) == 0;
  fs::path folder = fs::path(path).parent_path();
  while (!folder.empty() && !fs::exists(folder, ec)) folder = folder.parent_path();
  return folder.empty() || ::access(folder.c_str(), W_OK) == 0;
}

std::string replaceFileAtomically(const std::string& path, const std::string& bytes) {
  if (web::hasBrowserStorage()) {
    const std::string why = web::writeStored(storageKey(path), bytes);
    return why.empty() ? why : "the browser's storage refused it (" + why + ")";
  }
  return writeToFolder(path, bytes);
}

// A page runs one handler at a time and the storage answers each call at once, for every tab of
// the origin alike: reading, deciding and writing with no pause between them is the locked
// re-check the desktop makes, with another tab's score seen if it came first.
std::string updateFile(const std::string& path, const FileUpdate& update) {
  const std::string file = followLinks(path);
  const ReadResult now = readSmallFile(file, 4096);
  const std::optional<std::string> next = update(now, file);
  if (!next) return "";
  return replaceFileAtomically(file, *next);
}

}  // namespace platform
