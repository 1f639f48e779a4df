/*
 * Packs text images into one byte string and unpacks them again. After a magic tag, each entry
 * holds little-endian fields: the font name with a one-byte length, the size's float bits in four
 * bytes, and a style byte with bold as 1 and italic as 2. Then come the text with a two-byte
 * length, the width and height in two bytes each, and the run-length-coded alpha plane with a
 * four-byte length. unpackTextImages fails on a wrong tag, a cut-off field, or a plane whose
 * decoded size is not width times height.
 */
#include "platform/os/web/text_images.h"

#include <cstring>

namespace platform::web {
namespace {

constexpr char kMagic[] = "MFTXT1";
constexpr size_t kMagicSize = sizeof kMagic - 1;

void put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool take(size_t k, const uint8_t*& at) {
    // Compares against what is left rather than adding k to i_, so a huge length from damaged data
    // cannot wrap around.
    if (n_ - i_ < k) return false;
    at = p_ + i_;
    i_ += k;
    return true;
  }
  bool number(int bytes, uint32_t& v) {
    const uint8_t* at;
    if (!take(static_cast<size_t>(bytes), at)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t{at[i]} << (8 * i);
    return true;
  }
  bool text(size_t k, std::string& s) {
    const uint8_t* at;
    if (!take(k, at)) return false;
    s.assign(reinterpret_cast<const char*>(at), k);
    return true;
  }
  bool done() const { return i_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

}  // namespace

std::string packTextImages(const std::vector<TextImageEntry>& entries) {
  std::string out(kMagic, kMagicSize);
  for (const TextImageEntry& e : entries) {
    uint32_t size;
    // The float's bits are stored unchanged, so packer and reader must share one float layout.
    std::memcpy(&size, &e.font.sizePt, sizeof size);
    put(out, static_cast<uint32_t>(e.font.name.size()), 1);
    out += e.font.name;
    put(out, size, 4);
    put(out, (e.font.bold ? 1u : 0u) | (e.font.italic ? 2u : 0u), 1);
    put(out, static_cast<uint32_t>(e.text.size()), 2);
    out += e.text;
    put(out, static_cast<uint32_t>(e.image.width), 2);
    put(out, static_cast<uint32_t>(e.image.height), 2);
    std::string packed;
    const std::vector<uint8_t>& a = e.image.alpha;
    // Non-zero bytes go as they are, and a run of zeros becomes a 0 followed by a count of at most
    // 255. So 5 0 0 0 7 packs as 5 0 3 7, and 300 zeros pack as 0 255 0 45.
    for (size_t i = 0; i < a.size();) {
      if (a[i] != 0) {
        packed += static_cast<char>(a[i++]);
        continue;
      }
      size_t run = 0;
      while (i < a.size() && a[i] == 0 && run < 255) ++i, ++run;
      packed += '\0';
      packed += static_cast<char>(run);
    }
    put(out, static_cast<uint32_t>(packed.size()), 4);
    out += packed;
  }
  return out;
}

bool unpackTextImages(const uint8_t* bytes, size_t size, std::vector<TextImageEntry>& out) {
  Reader r(bytes, size);
  std::string magic;
  if (!r.text(kMagicSize, magic) || magic != kMagic) return false;
  while (!r.done()) {
    TextImageEntry e;
    uint32_t nameSize, sizeBits, style, textSize, w, h, packedSize;
    if (!r.number(1, nameSize) || !r.text(nameSize, e.font.name) || !r.number(4, sizeBits) ||
        !r.number(1, style) || !r.number(2, textSize) || !r.text(textSize, e.text) ||
        !r.number(2, w) || !r.number(2, h) || !r.number(4, packedSize))
      return false;
    std::memcpy(&e.font.sizePt, &sizeBits, sizeof sizeBits);
    e.font.bold = (style & 1) != 0;
    e.font.italic = (style & 2) != 0;
    const uint8_t* packed;
    if (!r.take(packedSize, packed)) return false;
    e.image.width = static_cast<int>(w);
    e.image.height = static_cast<int>(h);
    e.image.alpha.reserve(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < packedSize; ++i) {
      if (packed[i] != 0) {
        e.image.alpha.push_back(packed[i]);
      } else if (i + 1 < packedSize) {
        // The byte after a 0 is the number of zeros to add, and a 0 as the very last byte counts
        // as damage.
        e.image.alpha.insert(e.image.alpha.end(), packed[++i], 0);
      } else {
        return false;
      }
    }
    if (e.image.alpha.size() != static_cast<size_t>(w) * h) return false;
    out.push_back(std::move(e));
  }
  return true;
}

}  // namespace platform::web
