// The settings dialog's controls, as one table the FLTK and Win32 dialogs build from.
#pragma once

#include <vector>

#include "forms.h"

namespace nupika {

// Rows of the table, in its order: a later control lies over an earlier one
// (InfoPanel over TitlePanel).
// clang-format off
enum NupElement : int {
  // The title panel: the program's icon and name.
  TitlePanel, ProgramIcon, TitleText,
  // The information panel: a heading and its text for the home page, its
  // address, the author, and the author's word in two lines.
  InfoPanel, HomePageHeading, HomePageNote, AddressHeading, Address, AuthorHeading, AuthorName,
  AuthorWordHeading, AuthorWordLine1, AuthorWordLine2,
  // The clock options: the box that shows the clock, the three rows it
  // scrolls along and the five places it stands still in, under their
  // headings.
  ClockPanel, ClockBox,
  ScrollingHeading, UpperRowBox, MiddleRowBox, LowerRowBox,
  FixedHeading, UpperLeftBox, UpperRightBox, CentreBox, LowerLeftBox, LowerRightBox,
  OkButton, CancelButton,
  kNupElementCount
};
// clang-format on

// The address the information panel shows; a build setting.
const char* HomePage();

const std::vector<DialogElement>& NupElements();

// The check box for option "Val<n>", n from 1 to 9.
inline constexpr NupElement OptionBox(int n) {
  return static_cast<NupElement>(n == 1 ? ClockBox : n <= 4 ? UpperRowBox + (n - 2) : UpperLeftBox + (n - 5));
}

}  // namespace nupika
