// The clock's text drawn straight into a buffer with FreeType, in the faces
// fontconfig gives for the clock's families, each glyph from the first face
// of fontconfig's fallback list that has it (a Japanese time of day takes
// its letters from a Japanese font). These are the libraries the X11 side
// already loads for its text, so the Wayland saver brings no text stack of
// its own into memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device_scale.h"
#include "forms.h"

namespace nupika::wayland {

// Rows of XRGB words standing for `area` of an output: (x, y) is at
// pixels[(y - area.y) * stride + (x - area.x)].
struct XrgbRows {
  std::uint32_t* pixels = nullptr;
  std::size_t stride = 0;
  PixelRect area;

  std::uint32_t* At(int x, int y) const {
    return pixels + static_cast<std::size_t>(y - area.y) * stride + static_cast<std::size_t>(x - area.x);
  }
};

class ClockText {
 public:
  ClockText() = default;
  ~ClockText();
  ClockText(const ClockText&) = delete;
  ClockText& operator=(const ClockText&) = delete;

  // Draws `text` (UTF-8) in `font` at `pixels` pixels to the em, in
  // `colour`, its top-left at (x, y) and its baseline the first face's
  // ascent below, over what the rows show, clipped to `clip` (within them).
  void Draw(const XrgbRows& rows, const PixelRect& clip, int x, int y, const std::string& text, const TextFont& font,
            int pixels, Rgb colour);
  // Where Draw puts the letters' pixels, from its (x, y); empty for none.
  PixelRect Ink(const std::string& text, const TextFont& font, int pixels);

 private:
  struct Glyph {
    int left = 0, top = 0;  // from the pen's place on the baseline to the bitmap's corner
    int w = 0, h = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;
  };
  bool Open(const TextFont& font, int pixels);
  void Close();
  void AddCandidate(void* font);
  void AddFallbacks();
  const Glyph& GlyphFor(std::uint32_t c);

  void* library_ = nullptr;  // FT_Library
  void* query_ = nullptr;    // FcPattern*: what is asked, kept for the fallbacks
  void* match_ = nullptr;    // FcPattern*: the best face
  void* fonts_ = nullptr;    // FcFontSet*: the fallbacks, once needed
  // In order of preference: the best face, then the fallbacks; each with
  // its glyphs (owned by the pattern) and its face once opened.
  std::vector<void*> candidates_;  // FcPattern*
  std::vector<void*> charsets_;    // FcCharSet*
  std::vector<void*> faces_;       // FT_Face
  int pixels_ = 0;
  TextFont font_;  // the font it is open for, at pixels_
  int ascent_ = 0;
  std::map<std::uint32_t, Glyph> glyphs_;
  std::uint32_t ramp_[256] = {};
  Rgb ramp_colour_;
  bool ramp_ready_ = false;
};

}  // namespace nupika::wayland
