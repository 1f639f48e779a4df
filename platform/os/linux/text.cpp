/*
 * Finds a font that can show Japanese through fontconfig and draws UTF-8 text with FreeType into
 * one-line alpha images. findFace runs resolve on one State shared by the whole process: resolve
 * tries a ranked list of families, then any Japanese sans-serif, and opens the chosen file as a
 * FreeType face. rasterise then reuses that face, so findFace must have found a font before it is
 * called. The State's destructor frees the FreeType objects and shuts fontconfig down at exit.
 */
#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

// Japanese proportional gothic faces, best first.
const char* const kFamilies[] = {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic",
                                 "IPAexGothic",     "VL PGothic", "Noto Sans CJK JP",
                                 "TakaoPGothic"};

// The lead byte alone sets the length, and continuation bytes are not checked; only their low six
// bits are kept, so C3 A9 gives (3 << 6) | 0x29 = 0xE9. A bad lead byte becomes U+FFFD and is
// skipped, and a sequence cut off by the end gives one U+FFFD and stops decoding.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      n = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + n > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Holds the chosen file and face index, a message that stays empty while all is well, and the
// FreeType library and face it owns. fcInitialised lets the destructor call FcFini only after
// FcInit has succeeded.
struct State {
  std::string file;
  int faceIndex = 0;
  std::string problem;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;

  bool fcInitialised = false;
  ~State() {
    release();
    if (fcInitialised) FcFini();
  }
  void release() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    face = nullptr;
    lib = nullptr;
  }
};

State& state() {
  static State s;
  return s;
}

// A family match alone does not promise glyphs, so the matched font's character set must hold two
// particular code points.
bool coversJapanese(FcPattern* p) {
  FcCharSet* cs = nullptr;
  return FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch &&
         FcCharSetHasChar(cs, 0x30E2) && FcCharSetHasChar(cs, 0x6613);
}

void resolve(State& s) {
  if (std::getenv("MOROFIN_NO_FONTS")) {
    s.problem = "no fonts (disabled)";
    return;
  }
  if (!FcInit()) {
    s.problem = "fontconfig could not be initialised";
    return;
  }
  s.fcInitialised = true;
  for (const char* family : kFamilies) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, pat, &r);
    FcPatternDestroy(pat);
    if (!m) continue;
    FcChar8* file = nullptr;
    FcChar8* got = nullptr;
    int index = 0;
    // FcFontMatch returns the closest font even for a family that is not installed, so only an
    // exact family name keeps the list's order meaningful.
    bool exact = FcPatternGetString(m, FC_FAMILY, 0, &got) == FcResultMatch &&
                 std::string(reinterpret_cast<char*>(got)) == family;
    if (exact && coversJapanese(m) && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
      // FC_INDEX picks the face within a collection file; when it is absent the index stays 0.
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      s.file = reinterpret_cast<char*>(file);
      s.faceIndex = index;
    }
    FcPatternDestroy(m);
    if (!s.file.empty()) break;
  }
  if (s.file.empty()) {
    // Any face that can show Japanese will do.
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, pat, &r);
    FcPatternDestroy(pat);
    FcChar8* file = nullptr;
    if (m && coversJapanese(m) && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
      s.file = reinterpret_cast<char*>(file);
    if (m) FcPatternDestroy(m);
  }
  if (s.file.empty()) {
    s.problem = "no Japanese font is installed (install fonts-ipafont-gothic); text is not shown";
    return;
  }
  // Clearing the file makes findFace report no font along with the problem.
  if (FT_Init_FreeType(&s.lib) != 0 ||
      FT_New_Face(s.lib, s.file.c_str(), s.faceIndex, &s.face) != 0) {
    s.problem = "cannot read the font " + s.file + "; text is not shown";
    s.file.clear();
    if (s.lib) FT_Done_FreeType(s.lib);
    s.lib = nullptr;
    s.face = nullptr;
  }
}

TextImage rasterise(State& s, const FontSpec& font, const std::string& utf8) {
  TextImage img;
  FT_Face face = s.face;
  // Converts points to pixels at 96 dpi. The size is then set in 26.6 units at 72 dpi, so one unit
  // is one pixel: 12 pt gives 16 px, set as 1024.
  const double px = font.sizePt * 96.0 / 72.0;
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72);
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
  const int lineHeight = ascender + descender;
  // Synthesised styles: the faces have no bold or italic of their own.
  const FT_Pos embolden = font.bold ? static_cast<FT_Pos>(std::lround(px * 64 / 24.0)) : 0;
  // The matrix is 16.16 fixed point; the 0.2 in the xy slot moves each point right by a fifth of
  // its height.
  FT_Matrix shear{0x10000, font.italic ? static_cast<FT_Fixed>(0.2 * 0x10000) : 0, 0, 0x10000};

  struct Placed {
    int x, top;
    int w, h, pitch;
    std::vector<uint8_t> bits;
  };
  std::vector<Placed> glyphs;
  int pen = 0, minX = 0, maxX = 0;
  FT_UInt prev = 0;
  for (uint32_t cp : decodeUtf8(utf8)) {
    FT_UInt gi = FT_Get_Char_Index(face, cp);
    if (prev && gi && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k) == 0)
        pen += static_cast<int>(k.x >> 6);
    }
    prev = gi;
    // Bitmap strikes are skipped, so each glyph that loads is an outline that can be emboldened
    // and slanted. A glyph that fails to load adds no advance.
    if (FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (embolden) FT_Outline_Embolden(&g->outline, embolden);
      if (font.italic) FT_Outline_Transform(&g->outline, &shear);
    }
    if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& b = g->bitmap;
    Placed p{pen + g->bitmap_left,
             ascender - g->bitmap_top,
             static_cast<int>(b.width),
             static_cast<int>(b.rows),
             b.pitch,
             {}};
    if (b.buffer && b.rows > 0)
      p.bits.assign(b.buffer, b.buffer + static_cast<size_t>(std::abs(b.pitch)) * b.rows);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x + p.w);
    glyphs.push_back(std::move(p));
    // Bold glyphs are wider, so the advance grows by the same amount.
    pen += static_cast<int>((g->advance.x + embolden) >> 6);
  }
  // The width runs from the leftmost ink, which may lie left of the origin, to the farther of the
  // last ink and the pen's end, so trailing spaces count. An empty string gives width 0 and the
  // full line height.
  maxX = std::max(maxX, pen);
  img.width = maxX - minX;
  img.height = lineHeight;
  img.alpha.assign(static_cast<size_t>(img.width) * img.height, 0);
  for (const Placed& p : glyphs) {
    for (int y = 0; y < p.h; ++y) {
      int ty = p.top + y;
      if (ty < 0 || ty >= img.height) continue;
      for (int x = 0; x < p.w; ++x) {
        int tx = p.x - minX + x;
        if (tx < 0 || tx >= img.width) continue;
        uint8_t a = p.bits[static_cast<size_t>(y) * std::abs(p.pitch) + x];
        uint8_t& d = img.alpha[static_cast<size_t>(ty) * img.width + tx];
        // Where glyphs overlap, the stronger coverage is kept rather than summed past 255.
        d = std::max(d, a);
      }
    }
  }
  return img;
}

}  // namespace

namespace systemtext {

Face findFace() {
  State& s = state();
  resolve(s);
  return {s.file, s.problem, {}};
}

TextImage rasterise(const FontSpec& font, const std::string& utf8) {
  return rasterise(state(), font, utf8);
}

}  // namespace systemtext
}  // namespace platform
