#include "platform/text.h"

#include <map>
#include <tuple>
#include <utility>

namespace platform {
namespace {

struct Kept {
  systemtext::Face face = systemtext::findFace();
  std::map<std::tuple<std::string, float, bool, bool, std::string>, TextImage> images;
};

Kept& kept() {
  static Kept k;
  return k;
}

}  // namespace

const TextImage& Fonts::render(const FontSpec& font, const std::string& utf8) {
  Kept& k = kept();
  auto key = std::make_tuple(font.name, font.sizePt, font.bold, font.italic, utf8);
  auto it = k.images.find(key);
  if (it != k.images.end()) return it->second;
  TextImage img = k.face.name.empty() ? TextImage{} : systemtext::rasterise(font, utf8);
  return k.images.emplace(key, std::move(img)).first->second;
}

const std::string& Fonts::fontFile() {
  return kept().face.name;
}

const std::string& Fonts::problem() {
  return kept().face.problem;
}

// On Linux IPA P Gothic is what a Debian set-up installs for the designed face: nothing to tell.
const std::string& Fonts::faceNote() {
  return kept().face.note;
}

}  // namespace platform
