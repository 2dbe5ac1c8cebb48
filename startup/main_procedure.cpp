#include "main_procedure.h"

#include "nocto.h"
#include "nup.h"

namespace nupika {

Mode ChooseMode(std::string_view text) {
  if (text == "/s" || text == "/S") return Mode::Saver;
  // Only plain ASCII letters are folded: the switch is two ASCII characters.
  if (text.size() >= 2 && text[0] == '/' && (text[1] == 'c' || text[1] == 'C')) return Mode::Settings;
  return Mode::None;
}

void MainProcedure(Runtime& runtime) {
  if (runtime.PreviousInstance()) return;
  switch (ChooseMode(runtime.CommandText())) {
    case Mode::Saver: {
      Nocto nocto(runtime);
      runtime.ShowModal(nocto);
      break;
    }
    case Mode::Settings: {
      Nup nup(runtime);
      runtime.ShowModal(nup);
      break;
    }
    case Mode::None:
      break;
  }
}

}  // namespace nupika
