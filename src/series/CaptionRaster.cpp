/*
 * Turns UTF-8 text into two coverage masks, the glyphs and a thickened copy of them. Opening asks
 * fontconfig for one font file and loads it into FreeType; the rasterizer then keeps that face for
 * its lifetime. Drawing decodes the text to code points, walks them once to add up the width and
 * once more to render, then grows the outline from the finished fill. Both walks must step the pen
 * alike, or the text would not fit the mask measured for it.
 */
#include "series/CaptionRaster.h"

#include <algorithm>
#include <cmath>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace fyrnel {

// Owns the FreeType handles. The face goes first because closing the library also frees its faces.
// The null checks let a half-opened Face be destroyed.
struct CaptionRasterizer::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// The font file fontconfig picks for the family (its best match, which is
// some installed font even when the family itself is missing).
std::optional<std::string> matchFontFile(const std::string& family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<std::string> file;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()))) {
    // Both substitutions have to run before the match: fontconfig expects a pattern already
    // completed by the configuration's rules and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        // The path belongs to the match pattern, so it is copied before the pattern is destroyed.
        file = reinterpret_cast<const char*>(path);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace

std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead. For example C3 A9 has length 2 and gives (3 << 6) | 0x29 = U+00E9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid too.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)) ok = false;
    out.push_back(ok ? cp : U'\uFFFD');
    // After a bad sequence only one byte is skipped, so decoding picks up again at the next
    // possible lead byte. A cut-off E2 82 gives two U+FFFD.
    i += ok ? static_cast<std::size_t>(len) : 1;
  }
  return out;
}

std::unique_ptr<CaptionRasterizer> CaptionRasterizer::open(const std::string& family, std::string& error) {
  const std::optional<std::string> file = matchFontFile(family.empty() ? "DejaVu Sans Mono" : family);
  if (!file) {
    error = "no font found for \"" + family + "\" (fontconfig knows no fonts)";
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  // Each step runs only if the one before succeeded, and Face cleans up whatever was opened.
  // Bitmap-only fonts are refused because draw() asks for arbitrary pixel sizes.
  if (FT_Init_FreeType(&face->library) != 0 || FT_New_Face(face->library, file->c_str(), 0, &face->face) != 0 ||
      !FT_IS_SCALABLE(face->face)) {
    error = "the font " + *file + " for \"" + family + "\" cannot be read";
    return nullptr;
  }
  return std::unique_ptr<CaptionRasterizer>(new CaptionRasterizer(std::move(face), *file));
}

CaptionRasterizer::CaptionRasterizer(std::unique_ptr<Face> face, std::string file)
    : face_(std::move(face)), file_(std::move(file)) {}

// Defined here, where Face is a complete type, as unique_ptr needs to delete it.
CaptionRasterizer::~CaptionRasterizer() = default;

CaptionBitmap CaptionRasterizer::draw(std::string_view text, int pixelHeight) const {
  CaptionBitmap out;
  const std::vector<char32_t> codes = decodeUtf8(text);
  if (codes.empty()) return out;
  const int size = std::clamp(pixelHeight, 4, 1024);
  // Although draw() is const, it changes the size and glyph slot of this shared face.
  FT_Face f = face_->face;
  if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size)) != 0) return out;
  // Metrics are in 1/64 pixel. The descender is negative below the baseline, so shifting before
  // negating rounds its depth up: -300 becomes -5, then 5.
  const int ascender = static_cast<int>(f->size->metrics.ascender >> 6);
  const int descender = static_cast<int>(-(f->size->metrics.descender >> 6));
  const int pad = std::max(1, size / 12);  // the outline's width
  // Pass 1: the pen's advance; pass 2: the glyphs into the mask.
  long pen = 0;
  for (char32_t c : codes) {
    if (FT_Load_Char(f, c, FT_LOAD_DEFAULT) == 0) pen += f->glyph->advance.x >> 6;
  }
  out.width = static_cast<int>(std::min<long>(pen, 16384)) + 2 * pad;
  out.height = ascender + descender + 2 * pad;
  // Nothing advanced the pen. A fresh bitmap is returned because `out` already has a size and
  // would not count as empty.
  if (out.width <= 2 * pad || out.height <= 2 * pad) return CaptionBitmap{};
  out.fill.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  int x = pad;
  for (char32_t c : codes) {
    if (FT_Load_Char(f, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = f->glyph;
    const FT_Bitmap& bm = g->bitmap;
    // The baseline lies at row pad + ascender, and bitmap_top counts upwards from it: with pad 4,
    // ascender 45 and bitmap_top 35 the glyph starts at row 14.
    const int left = x + g->bitmap_left, top = pad + ascender - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const int yy = top + static_cast<int>(row);
      if (yy < 0 || yy >= out.height) continue;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int xx = left + static_cast<int>(col);
        if (xx < 0 || xx >= out.width) continue;
        std::uint8_t& d = out.fill[static_cast<std::size_t>(yy) * out.width + xx];
        // The maximum keeps the stronger coverage where neighbouring glyphs overlap.
        d = std::max(d, bm.buffer[row * bm.pitch + col]);
      }
    }
    x += static_cast<int>(g->advance.x >> 6);
  }
  // The outline: the fill grown by `pad` pixels (a round brush).
  out.outline.assign(out.fill.size(), 0);
  for (int yy = 0; yy < out.height; ++yy) {
    for (int xx = 0; xx < out.width; ++xx) {
      const std::uint8_t v = out.fill[static_cast<std::size_t>(yy) * out.width + xx];
      if (v == 0) continue;
      for (int dy = -pad; dy <= pad; ++dy) {
        const int ty = yy + dy;
        if (ty < 0 || ty >= out.height) continue;
        for (int dx = -pad; dx <= pad; ++dx) {
          const int tx = xx + dx;
          // Keeps the brush round: with pad 4 the offset (3, 2) is inside, 13 <= 16, and (3, 3) is
          // outside, 18 > 16.
          if (tx < 0 || tx >= out.width || dx * dx + dy * dy > pad * pad) continue;
          std::uint8_t& o = out.outline[static_cast<std::size_t>(ty) * out.width + tx];
          o = std::max(o, v);
        }
      }
    }
  }
  return out;
}

}  // namespace fyrnel
