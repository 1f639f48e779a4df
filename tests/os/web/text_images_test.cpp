/*
 * Checks the packed text-image table in three ways. Packing entries and unpacking them gives back
 * the same fonts, texts and alpha values. Damaged bytes are refused. The table built into the
 * program has an image for every caption that the title and game screens show.
 */
#include <gtest/gtest.h>

#include "platform/design.h"
#include "platform/os/web/text_images.h"
#include "platform/text.h"
#include "screens/designs.h"

namespace {

using platform::web::TextImageEntry;

TEST(TextImages, PackAndUnpackGiveTheSameImages) {
  // Width 3 by height 2 gives six alpha values, one per pixel, and the mix of values shows that
  // each comes back in its place.
  TextImageEntry a{{"ＭＳ Ｐゴシック", 9.75f, true, false}, "易しいモード", {3, 2, {0, 0, 255, 7, 0, 1}}};
  // An empty text with a 0 by 0 image must also survive packing and unpacking.
  TextImageEntry b{{"x", 48.0f, false, true}, "", {0, 0, {}}};
  std::vector<uint8_t> zeros(700, 0);  // runs longer than one count
  TextImageEntry c{{"y", 12.0f, false, false}, "=", {700, 1, zeros}};
  const std::string packed = platform::web::packTextImages({a, b, c});
  std::vector<TextImageEntry> back;
  ASSERT_TRUE(platform::web::unpackTextImages(reinterpret_cast<const uint8_t*>(packed.data()),
                                              packed.size(), back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].font.name, a.font.name);
  EXPECT_EQ(back[0].font.sizePt, a.font.sizePt);
  EXPECT_TRUE(back[0].font.bold);
  EXPECT_FALSE(back[0].font.italic);
  EXPECT_EQ(back[0].text, a.text);
  EXPECT_EQ(back[0].image.alpha, a.image.alpha);
  EXPECT_TRUE(back[1].font.italic);
  EXPECT_EQ(back[2].image.alpha, zeros);
}

TEST(TextImages, DamagedTablesAreRefused) {
  const std::string packed = platform::web::packTextImages(
      {{{"n", 9.0f, false, false}, "t", {2, 2, {1, 2, 3, 4}}}});
  // Five inputs: nothing, a six-byte string, a seven-byte string, the good table without its last
  // byte, and the good table with one byte appended. A byte too many must be refused just as a
  // byte too few is.
  const std::string cases[] = {"", "MFTXT0", packed.substr(0, packed.size() - 1),
                               packed + "x", "MFTXT1\x05"};
  for (const std::string& bytes : cases) {
    std::vector<TextImageEntry> out;
    EXPECT_FALSE(platform::web::unpackTextImages(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size(), out))
        << bytes.size();
  }
}

// Every text the screens show has its image in the table built into the program, at each scale
// the page draws at; a text nobody made an image of is drawn as nothing.
TEST(TextImages, EveryShownTextIsInTheProgram) {
  std::vector<TextImageEntry> table;
  ASSERT_TRUE(platform::web::unpackTextImages(platform::web::kTextImages,
                                              platform::web::kTextImagesSize, table));
  auto has = [&](platform::FontSpec f, const std::string& text) {
    for (const TextImageEntry& e : table)
      if (e.font.name == f.name && e.font.sizePt == f.sizePt && e.font.bold == f.bold &&
          e.font.italic == f.italic && e.text == text)
        return e.image.width > 0 && e.image.height > 0;
    return false;
  };
  for (const platform::FormDesign* d : {&screens::titleDesign(), &screens::gameDesign()})
    for (const platform::ControlDesign& c : d->controls) {
      // Text boxes and controls with no caption are skipped, so only the fixed captions need
      // images.
      if (c.caption.empty() || c.kind == platform::ControlKind::kTextBox) continue;
      // The point size is multiplied by each scale, so a 9.75 pt caption is looked up at 9.75,
      // 19.5, 29.25 and 39 pt, compared exactly.
      for (int n = 1; n <= 4; ++n) {
        platform::FontSpec f = c.font;
        f.sizePt *= static_cast<float>(n);
        EXPECT_TRUE(has(f, c.caption)) << c.name << " " << c.caption << " at " << n;
      }
    }
  // The test expects render to give a width of 0 for a text the table lacks.
  EXPECT_EQ(platform::Fonts::render({"ＭＳ Ｐゴシック", 9.0f, false, false}, "not a shown text")
                .width,
            0);
}

}  // namespace
