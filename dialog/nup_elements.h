// The settings dialog's controls, as one table the FLTK and Win32 dialogs build from.
#pragma once

#include <vector>

#include "forms.h"

namespace nupika {

// Rows of the table, in its order: a later control lies over an earlier one
// (Frame1 over Frame2).
enum NupElement : int {
  Frame2, Image1, Text1,
  Frame1, Text2, Text3, Text4, Text5, Text6, Text7, Text8, Text9, Text10,
  Frame3, Check1, Text12, Check2, Check3, Check4, Text11, Check5, Check6, Check7, Check8, Check9,
  Command1, Command2,
  kNupElementCount
};

// The address the information panel shows; a build setting.
const char* HomePage();

const std::vector<DialogElement>& NupElements();

// The check box for option "Val<n>", n from 1 to 9.
inline constexpr NupElement CheckFor(int n) { return static_cast<NupElement>(n == 1 ? Check1 : n <= 4 ? Check2 + (n - 2) : Check5 + (n - 5)); }

}  // namespace nupika
