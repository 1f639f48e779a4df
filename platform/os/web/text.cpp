// Text in a page: the images made when the game was built (text_images.h), looked up by text,
// face, style and size. A page cannot count on any Japanese font being installed, nor draw one
// to the same pixels as Linux does.
#include <map>
#include <set>
#include <tuple>

#include "platform/os/web/text_images.h"
#include "platform/say.h"
#include "platform/text.h"

namespace platform::systemtext {
namespace {

using Key = std::tuple<std::string, float, bool, bool, std::string>;

struct Table {
  bool ok = false;
  std::map<Key, TextImage> images;
};

const Table& table() {
  static const Table t = [] {
    Table t;
    std::vector<web::TextImageEntry> entries;
    t.ok = web::unpackTextImages(web::kTextImages, web::kTextImagesSize, entries);
    for (web::TextImageEntry& e : entries)
      t.images[{e.font.name, e.font.sizePt, e.font.bold, e.font.italic, e.text}] =
          std::move(e.image);
    return t;
  }();
  return t;
}

}  // namespace

Face findFace() {
  if (!table().ok) return {"", "the game's text images are damaged; text is not shown", ""};
  return {"text images made with the game", "", ""};
}

TextImage rasterise(const FontSpec& font, const std::string& utf8) {
  const Table& t = table();
  auto it = t.images.find({font.name, font.sizePt, font.bold, font.italic, utf8});
  if (it != t.images.end()) return it->second;
  // Each text is asked for once (the portable part keeps what it got), so this is said once.
  if (t.ok && !utf8.empty())
    sayProblem("no image of the text \"%s\" (%s %g pt) was made with the game; it is not shown",
               utf8.c_str(), font.name.c_str(), static_cast<double>(font.sizePt));
  return {};
}

}  // namespace platform::systemtext
