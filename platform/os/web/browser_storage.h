#pragma once

#include <optional>
#include <string>

namespace platform::web {

// The browser's storage for the page's origin (localStorage), which keeps what the desktop keeps
// in files. Under Node, where the tests run, there is none and the files are real files.
bool hasBrowserStorage();

struct StoredItem {
  bool ok = true;                    // false when the storage refused to answer
  std::optional<std::string> bytes;  // the item, one byte a character; nothing when absent
  std::string error;                 // the browser's words when it refused
};
StoredItem readStored(const std::string& key);
// An empty string on success, otherwise the browser's words.
std::string writeStored(const std::string& key, const std::string& bytes);

}  // namespace platform::web
