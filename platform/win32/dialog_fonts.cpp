/*
 * Makes a GDI font for a dialog element by choosing among the Japanese faces the system reports,
 * so that less is left to the font mapper. CreateLookFont offers the system's message face first
 * for the dialog look, lets ChooseFace pick against the cached list, then asks the system whether
 * that face has a bold before settling the smoothing. The caller owns the font returned.
 */
#include "dialog_fonts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "look_fonts.h"
#include "text.h"

namespace nupika::win32 {
namespace {

int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto& faces = *reinterpret_cast<std::vector<InstalledFace>*>(data);
  InstalledFace face;
  face.name = Utf8(font->lfFaceName);
  face.japanese = font->lfCharSet == SHIFTJIS_CHARSET;
  // A pitch reported as default still counts as proportional; only FIXED_PITCH does not.
  face.proportional = (font->lfPitchAndFamily & 0x03) != FIXED_PITCH;
  face.serif = (font->lfPitchAndFamily & 0xF0) == FF_ROMAN;
  // One name can be reported several times, once per style, so the first report's traits stand.
  const bool known =
      std::any_of(faces.begin(), faces.end(), [&](const InstalledFace& f) { return f.name == face.name; });
  if (!known) faces.push_back(face);
  return TRUE;
}

// Every face the system has with Japanese glyphs, asked once.
const std::vector<InstalledFace>& JapaneseFaces() {
  // Kept for the process: a face installed later is not seen, and a failed GetDC leaves the list
  // empty for good.
  static const std::vector<InstalledFace> faces = [] {
    std::vector<InstalledFace> found;
    HDC screen = GetDC(nullptr);
    if (screen) {
      LOGFONTW wanted{};
      wanted.lfCharSet = SHIFTJIS_CHARSET;
      EnumFontFamiliesExW(screen, &wanted, AddFace, reinterpret_cast<LPARAM>(&found), 0);
      ReleaseDC(nullptr, screen);
    }
    return found;
  }();
  return faces;
}

int CALLBACK NoteBold(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  if (font->lfWeight >= FW_BOLD) *reinterpret_cast<bool*>(data) = true;
  return TRUE;
}

// Whether the face has a bold style of its own.
bool HasBold(const std::wstring& face) {
  bool bold = false;
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
  EnumFontFamiliesExW(screen, &wanted, NoteBold, reinterpret_cast<LPARAM>(&bold), 0);
  ReleaseDC(nullptr, screen);
  return bold;
}

}  // namespace

HFONT CreateLookFont(ElementFont element_font, const DeviceScale& scale) {
  const FontLook look = LookOf(element_font);
  LOGFONTW font{};
  std::vector<std::string> wanted;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // The system's own dialog face first, where it has Japanese glyphs (as on
  // Japanese Windows); at the look's size, which the design's fields hold
  // (Windows 10's 9 point would cut the narrowest).
  if (element_font == ElementFont::Dialog &&
      SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    wanted.insert(wanted.begin(), Utf8(metrics.lfMessageFont.lfFaceName));
  }
  // Negative asks for a character height; a positive value would be matched against the whole
  // cell, leading included.
  font.lfHeight = -scale.PointsToPixels(look.points);
  font.lfWeight = look.bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_MODERN;
  const std::optional<std::string> face = ChooseFace(wanted, JapaneseFaces());
  // With no face chosen, the first listed name goes to the font mapper, and smoothing stays at
  // default because the face it returns is unknown.
  const std::wstring name = face ? Utf16(*face) : Utf16(kJapaneseFaces[0]);
  lstrcpynW(font.lfFaceName, name.c_str(), LF_FACESIZE);
  if (face && DrawSharp(look, HasBold(name))) font.lfQuality = NONANTIALIASED_QUALITY;
  return CreateFontIndirectW(&font);
}

}  // namespace nupika::win32
