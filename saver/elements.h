#pragma once

#include <optional>
#include <string>

#include "forms.h"

namespace nupika {

// A picture element: takes the size of the picture it shows.
struct PictureElement {
  float left = 0;
  float top = 0;
  Picture picture = Picture::None;
  TwipSize size;

  TwipRect Rect() const { return {left, top, size.width, size.height}; }
};

// A one-line text element of fixed size; the text is clipped to it.
struct TextElement {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  std::string text;
  std::optional<Rgb> colour;  // unset: the default text colour
  TextFont font;

  TwipRect Rect() const { return {left, top, width, height}; }
};

}  // namespace nupika
