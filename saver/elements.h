#pragma once

#include <optional>
#include <string>

#include "forms.h"

namespace nupika {

// A picture element: takes the size of the picture it shows.
struct PictureElement {
  float Left = 0;
  float Top = 0;
  Picture picture = Picture::None;
  TwipSize size;

  TwipRect Rect() const { return {Left, Top, size.width, size.height}; }
};

// A one-line text element of fixed size; the text is clipped to it.
struct TextElement {
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
  std::string Caption;
  std::optional<Rgb> ForeColor;  // unset: the default text colour
  TextFont Font;

  TwipRect Rect() const { return {Left, Top, Width, Height}; }
};

}  // namespace nupika
