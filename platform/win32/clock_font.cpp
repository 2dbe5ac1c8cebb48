#include "clock_font.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "paint_plan.h"
#include "text.h"

namespace nupika::win32 {

namespace {

HFONT CreateClockFont(const TextFont& font, const DeviceScale& scale) {
  // Windows has the first face; its font mapping stands in for the rest.
  return CreateFontW(-scale.PointsToPixels(font.points), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_ROMAN, Utf16(font.families.empty() ? "" : font.families[0]).c_str());
}

}  // namespace

HFONT ClockFont(const TextFont& text_font, const DeviceScale& scale) {
  static HFONT font = nullptr;
  static DeviceScale font_scale;
  if (!font || !(font_scale == scale)) {
    if (font) DeleteObject(font);
    font = CreateClockFont(text_font, scale);
    font_scale = scale;
  }
  return font;
}

namespace {

// The ink of `text` drawn in the font selected into `dc` with its top-left
// at the origin: the text drawn white on a black scratch bitmap with room
// all round, and the bounds of every pixel it lit. The face's reported
// widths cannot be trusted for this: a face standing in for the one asked
// for (Wine's IPAGothic for Times New Roman in a Japanese locale) is
// slanted and emboldened by the system, whose ink reaches past them.
std::optional<PixelRect> DrawnInk(HDC dc, const std::wstring& text, SIZE extent) {
  // No slant or emboldening reaches a line's height past its cell.
  const int margin = extent.cy;
  const int w = extent.cx + 2 * margin, h = extent.cy + 2 * margin;
  static HBITMAP bitmap = nullptr;
  static void* bits = nullptr;
  static int bitmap_w = 0, bitmap_h = 0;
  if (!bitmap || w > bitmap_w || h > bitmap_h) {
    if (bitmap) DeleteObject(bitmap);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bitmap_w = bitmap ? w : 0;
    bitmap_h = bitmap ? h : 0;
    if (!bitmap) return std::nullopt;
  }
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, w, h, BLACKNESS);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  SetTextColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, margin, margin, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  GdiFlush();
  SelectObject(dc, previous);
  int left = w, top = h, right = -1, bottom = -1;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * bitmap_w;
    for (int x = 0; x < w; ++x) {
      if ((row[x] & 0xFFFFFF) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return PixelRect{left - margin, top - margin, right - left + 1, bottom - top + 1};
}

}  // namespace

PixelRect ClockLetters(const std::string& text, const TextFont& text_font, const DeviceScale& scale) {
  // One screen-compatible DC, kept for the process: asked once a second
  // while the clock runs (by the rules and by the text layer: the last
  // answer is kept for the second).
  static HDC dc = CreateCompatibleDC(nullptr);
  static std::string last_text;
  static DeviceScale last_scale;
  static PixelRect last;
  if (!dc) return {};
  if (text == last_text && last_scale == scale && !last.Empty()) return last;
  HGDIOBJ previous = SelectObject(dc, ClockFont(text_font, scale));
  const std::wstring wide = Utf16(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  PixelRect letters;
  if (size.cx > 0 && size.cy > 0) {
    letters = {0, 0, size.cx, size.cy};
    if (const std::optional<PixelRect> ink = DrawnInk(dc, wide, size)) {
      letters = Bounds(letters, *ink);
    } else {
      // No bitmap to draw on: the face's word for it. An italic's last
      // letter leans past its advance, its first may lean before the
      // origin: negative bearings are ink beyond the extent.
      ABC abc{};
      if (GetCharABCWidthsW(dc, wide.back(), wide.back(), &abc) && abc.abcC < 0) letters.w -= abc.abcC;
      if (GetCharABCWidthsW(dc, wide.front(), wide.front(), &abc) && abc.abcA < 0) {
        letters.x += abc.abcA;
        letters.w -= abc.abcA;
      }
    }
  }
  SelectObject(dc, previous);
  last_text = text;
  last_scale = scale;
  last = letters;
  return letters;
}

TwipRect ClockTextInk(const std::string& text, const TextFont& text_font, const DeviceScale& scale) {
  return ClockInk(ClockLetters(text, text_font, scale), scale);
}

}  // namespace nupika::win32
