#include "display_choice.h"

#include "main_procedure.h"

namespace nupika {

bool TriesWayland(std::string_view text, const SaverHostFacts& host, const SessionFacts& session) {
  return session.wayland && ChooseMode(text) == Mode::Saver && !ChooseHost(text, host);
}

}  // namespace nupika
