#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/design.h"
#include "platform/text.h"

namespace platform::web {

// The texts the designs show, rasterised when the game is built by the Linux build's own text
// path (tools/make_text_images.cpp), so that a page shows them as Linux does on any machine, also
// one without a Japanese font. One entry a text, face, style and size:
//   "MFTXT1", then entries of: u8 name length, name, u32 size in points (a float's bits),
//   u8 style (1 bold, 2 italic), u16 text length, text (UTF-8), u16 width, u16 height,
//   u32 packed length, packed coverage (a 0 byte and a count n stand for n zero bytes; any other
//   byte stands for itself). Numbers are little-endian.
struct TextImageEntry {
  FontSpec font;
  std::string text;
  TextImage image;
};

std::string packTextImages(const std::vector<TextImageEntry>& entries);
// Nothing when the bytes are not such a table.
bool unpackTextImages(const uint8_t* bytes, size_t size, std::vector<TextImageEntry>& out);

// The table built into the web program (made by the build in its own folder).
extern const unsigned char kTextImages[];
extern const size_t kTextImagesSize;

}  // namespace platform::web
