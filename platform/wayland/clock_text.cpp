#include "clock_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
// FreeType names its headers by macros, which <ft2build.h> defines.
#include FT_FREETYPE_H

#include <algorithm>

#include "shm_buffer.h"

namespace nupika::wayland {

namespace {

FT_Library Library(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

// The next code point of UTF-8 text; a byte that starts none stands for itself.
std::uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra && i + static_cast<std::size_t>(extra) >= s.size()) extra = 0;  // cut short
  std::uint32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
  for (int k = 1; k <= extra; ++k) c = (c << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

ClockText::~ClockText() { Close(); }

void ClockText::Close() {
  for (void* face : faces_) {
    if (face) FT_Done_Face(Face(face));
  }
  faces_.clear();
  charsets_.clear();
  candidates_.clear();
  if (match_) FcPatternDestroy(static_cast<FcPattern*>(match_));
  match_ = nullptr;
  if (fonts_) FcFontSetDestroy(static_cast<FcFontSet*>(fonts_));
  fonts_ = nullptr;
  if (query_) FcPatternDestroy(static_cast<FcPattern*>(query_));
  query_ = nullptr;
  if (library_) FT_Done_FreeType(Library(library_));
  library_ = nullptr;
  glyphs_.clear();
  pixels_ = 0;
  font_ = {};
}

void ClockText::AddCandidate(void* font) {
  FcCharSet* charset = nullptr;
  FcPatternGetCharSet(static_cast<FcPattern*>(font), FC_CHARSET, 0, &charset);
  candidates_.push_back(font);
  charsets_.push_back(charset);
  faces_.push_back(nullptr);  // opened when a glyph first needs it: a few at most
}

bool ClockText::Open(const TextFont& font, int pixels) {
  // Asked at every draw, always for the clock's one font: the same lists of
  // families, so the same storage.
  if (library_ && pixels == pixels_ && font.bold == font_.bold && font.italic == font_.italic &&
      font.families.data() == font_.families.data() && font.families.size() == font_.families.size()) {
    return true;
  }
  Close();
  font_ = font;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  library_ = library;
  // The families in order, the first installed winning, as on X11.
  FcPattern* query = FcPatternCreate();
  if (!query) return false;
  query_ = query;
  for (const char* family : font.families) {
    if (*family) FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  }
  FcPatternAddInteger(query, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(query, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(query, FC_PIXEL_SIZE, pixels);
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  // The best face alone, as X11 opens it; the whole list of fallbacks only
  // once a glyph needs one (a time of day in digits never does), since
  // sorting every installed font costs memory the saver keeps.
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, query, &result);
  if (!match) return false;
  match_ = match;
  AddCandidate(match);
  pixels_ = pixels;
  ascent_ = pixels;  // until the first face says
  GlyphFor(' ');     // opens the first face, which sets the ascent
  return true;
}

void ClockText::AddFallbacks() {
  if (fonts_ || !query_) return;
  FcResult result;
  FcFontSet* fonts = FcFontSort(nullptr, static_cast<FcPattern*>(query_), FcTrue, nullptr, &result);
  if (!fonts) return;
  fonts_ = fonts;
  for (int i = 0; i < fonts->nfont; ++i) AddCandidate(fonts->fonts[i]);
}

const ClockText::Glyph& ClockText::GlyphFor(std::uint32_t c) {
  auto found = glyphs_.find(c);
  if (found != glyphs_.end()) return found->second;
  Glyph& glyph = glyphs_[c];
  const auto has = [this, c](std::size_t i) {
    return charsets_[i] && FcCharSetHasChar(static_cast<FcCharSet*>(charsets_[i]), c);
  };
  // The first face that has it, else the first face's own "missing" glyph.
  std::size_t chosen = 0;
  if (!has(0)) {
    AddFallbacks();
    for (std::size_t i = 1; i < candidates_.size(); ++i) {
      if (has(i)) {
        chosen = i;
        break;
      }
    }
  }
  for (std::size_t i : {chosen, std::size_t{0}}) {
    if (!faces_[i]) {
      FcChar8* file = nullptr;
      int index = 0;
      FcPatternGetString(static_cast<FcPattern*>(candidates_[i]), FC_FILE, 0, &file);
      FcPatternGetInteger(static_cast<FcPattern*>(candidates_[i]), FC_INDEX, 0, &index);
      FT_Face face = nullptr;
      if (file && FT_New_Face(Library(library_), reinterpret_cast<const char*>(file), index, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels_));
        faces_[i] = face;
        if (i == 0) ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
      }
    }
  }
  FT_Face face = Face(faces_[chosen] ? faces_[chosen] : faces_[0]);
  if (!face || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.w = static_cast<int>(slot->bitmap.width);
  glyph.h = static_cast<int>(slot->bitmap.rows);
  glyph.advance = static_cast<int>(slot->advance.x >> 6);
  if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    glyph.coverage.resize(static_cast<std::size_t>(glyph.w) * static_cast<std::size_t>(glyph.h));
    for (int y = 0; y < glyph.h; ++y) {
      const unsigned char* row = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
      std::copy(row, row + glyph.w, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.w);
    }
  } else {
    glyph.w = glyph.h = 0;  // a bitmap font's mono glyph: the clock's faces are outlines
  }
  return glyph;
}

PixelRect ClockText::Ink(const std::string& text, const TextFont& font, int pixels) {
  if (!Open(font, pixels)) return {};
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  int pen = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Glyph& g = GlyphFor(NextCodePoint(text, i));
    if (g.w > 0 && g.h > 0) {
      const int gx = pen + g.left, gy = ascent_ - g.top;
      x0 = any ? std::min(x0, gx) : gx;
      y0 = any ? std::min(y0, gy) : gy;
      x1 = any ? std::max(x1, gx + g.w) : gx + g.w;
      y1 = any ? std::max(y1, gy + g.h) : gy + g.h;
      any = true;
    }
    pen += g.advance;
  }
  return any ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

void ClockText::Draw(const XrgbRows& rows, const PixelRect& clip, int x, int y, const std::string& text,
                     const TextFont& font, int pixels, Rgb colour) {
  if (!Open(font, pixels)) return;
  const int baseline = y + ascent_;
  // The colour at each coverage over black, where nearly all of the text
  // falls: no arithmetic for those pixels.
  if (!(colour == ramp_colour_) || !ramp_ready_) {
    for (unsigned a = 0; a < 256; ++a) {
      const auto part = [a](unsigned v) { return (v * a + 127) / 255; };
      ramp_[a] = kDrawnPixel | (part(colour.r) << 16) | (part(colour.g) << 8) | part(colour.b);
    }
    ramp_colour_ = colour;
    ramp_ready_ = true;
  }
  int pen = x;
  for (std::size_t i = 0; i < text.size();) {
    const Glyph& g = GlyphFor(NextCodePoint(text, i));
    const int gx = pen + g.left, gy = baseline - g.top;
    const int x0 = std::max(gx, clip.x), x1 = std::min(gx + g.w, clip.x + clip.w);
    const int y0 = std::max(gy, clip.y), y1 = std::min(gy + g.h, clip.y + clip.h);
    for (int py = y0; x0 < x1 && py < y1; ++py) {
      std::uint32_t* row = rows.At(x0, py);
      const std::uint8_t* cover = &g.coverage[static_cast<std::size_t>(py - gy) * g.w];
      for (int px = x0; px < x1; ++px) {
        const unsigned a = cover[px - gx];
        if (!a) continue;
        std::uint32_t& pixel = row[px - x0];
        const std::uint32_t d = pixel;
        if (d == 0) {
          pixel = ramp_[a];
          continue;
        }
        const auto mix = [a](unsigned under, unsigned over) { return (over * a + under * (255 - a) + 127) / 255; };
        pixel = kDrawnPixel | (mix((d >> 16) & 0xFF, colour.r) << 16) | (mix((d >> 8) & 0xFF, colour.g) << 8) |
                mix(d & 0xFF, colour.b);
      }
    }
    pen += g.advance;
  }
}

}  // namespace nupika::wayland
