#include "platform/os/web/browser_storage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

// Items are strings of UTF-16 units; ours hold one byte a unit (0..255), so any bytes survive.
// The storage may throw at every step (a private window, storage turned off for the site, a full
// quota): each call catches it and gives the browser's words back.

// clang-format off
EM_JS(int, morofin_storage_present, (), {
  try {
    return (typeof localStorage !== "undefined" && localStorage !== null) ? 1 : 0;
  } catch (e) {
    // The property itself throws where the site may not keep data: a browser with storage.
    return 1;
  }
});

// 1 and the bytes when present, 0 when absent, -1 and the error's words when refused. What is
// given back is in memory of malloc's, for the caller to free.
EM_JS(int, morofin_storage_read, (const char* key, char** out, int* length), {
  var text;
  var status;
  try {
    var v = localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    text = v;
    status = 1;
  } catch (e) {
    text = String(e && e.message ? e.message : e);
    status = -1;
  }
  var n = text.length;
  var p = _malloc(n + 1);
  for (var i = 0; i < n; ++i) HEAPU8[p + i] = status === 1 ? (text.charCodeAt(i) & 255) : (text.charCodeAt(i) < 128 ? text.charCodeAt(i) : 63);
  HEAPU8[p + n] = 0;
  HEAP32[out >> 2] = p;
  HEAP32[length >> 2] = n;
  return status;
});

// Null on success, else the error's words (malloc's memory).
EM_JS(char*, morofin_storage_write, (const char* key, const char* bytes, int length), {
  var s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[bytes + i]);
  try {
    localStorage.setItem(UTF8ToString(key), s);
    return 0;
  } catch (e) {
    var words = String(e && e.message ? e.message : e);
    var size = lengthBytesUTF8(words) + 1;
    var p = _malloc(size);
    stringToUTF8(words, p, size);
    return p;
  }
});
// clang-format on

namespace platform::web {

bool hasBrowserStorage() {
  static const bool present = morofin_storage_present() != 0;
  return present;
}

StoredItem readStored(const std::string& key) {
  char* out = nullptr;
  int length = 0;
  const int status = morofin_storage_read(key.c_str(), &out, &length);
  StoredItem item;
  if (status == 0) return item;
  std::string text(out, static_cast<size_t>(length));
  std::free(out);
  if (status < 0) {
    item.ok = false;
    item.error = text;
  } else {
    item.bytes = std::move(text);
  }
  return item;
}

std::string writeStored(const std::string& key, const std::string& bytes) {
  char* words = morofin_storage_write(key.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  if (!words) return "";
  std::string why = *words ? words : "the browser refused it";
  std::free(words);
  return why;
}

}  // namespace platform::web
