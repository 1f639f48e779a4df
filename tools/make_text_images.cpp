// Rasterises every text the two screens show, at the scales a page draws at, with this build's
// own text path, and writes them as a C++ source for the web build (platform/os/web/text.cpp).
//   morofin_make_text_images <output .cpp>
#include <cstdio>
#include <fstream>
#include <set>
#include <tuple>

#include "platform/os/web/text_images.h"
#include "platform/text.h"
#include "screens/designs.h"

namespace {

// A page draws at 1 to 4 design pixels a pixel (platform/html5).
constexpr int kLargestScale = 4;

struct Shown {
  platform::FontSpec font;
  std::string text;
};

std::vector<Shown> shownTexts() {
  std::vector<Shown> out;
  const platform::ControlDesign* modeLabel = nullptr;
  for (const platform::FormDesign* f : {&screens::titleDesign(), &screens::gameDesign()}) {
    for (const platform::ControlDesign& c : f->controls) {
      const bool drawn = c.kind == platform::ControlKind::kLabel ||
                         c.kind == platform::ControlKind::kCommandButton;
      if (drawn && !c.caption.empty()) out.push_back({c.font, c.caption});
      if (f == &screens::gameDesign() && c.name == "dT") modeLabel = &c;
    }
  }
  // The game screen's mode label shows the name of the mode the title hands over.
  if (modeLabel)
    for (const screens::ModeRow& m : screens::kModeTable)
      out.push_back({modeLabel->font, m.displayName});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
    return 2;
  }
  if (!platform::Fonts::problem().empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], platform::Fonts::problem().c_str());
    return 1;
  }
  std::vector<platform::web::TextImageEntry> entries;
  std::set<std::tuple<std::string, float, bool, bool, std::string>> seen;
  for (const Shown& s : shownTexts()) {
    for (int n = 1; n <= kLargestScale; ++n) {
      platform::FontSpec font = s.font;
      // As the composer asks for it (platform/compose.cpp).
      font.sizePt *= static_cast<float>(n);
      if (!seen.insert({font.name, font.sizePt, font.bold, font.italic, s.text}).second) continue;
      entries.push_back({font, s.text, platform::systemtext::rasterise(font, s.text)});
    }
  }
  const std::string bytes = platform::web::packTextImages(entries);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Made by tools/make_text_images.cpp with " << platform::Fonts::fontFile()
      << "; not edited by hand.\n"
      << "#include \"platform/os/web/text_images.h\"\n\n"
      << "namespace platform::web {\n\n"
      << "const unsigned char kTextImages[] = {";
  for (size_t i = 0; i < bytes.size(); ++i)
    out << (i % 24 ? "" : "\n ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i]))
        << ",";
  out << "\n};\nconst size_t kTextImagesSize = " << bytes.size() << ";\n\n}  // namespace platform::web\n";
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%zu texts, %zu bytes\n", entries.size(), bytes.size());
  return 0;
}
