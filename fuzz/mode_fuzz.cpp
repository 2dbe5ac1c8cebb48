// The mode choice on any command text: only "/s" and "/S" exactly run the
// saver, and only "/c" or "/C" in front configures it.
#include <cstdlib>
#include <string_view>

#include "main_procedure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nupika::Mode mode = nupika::ChooseMode(text);
  const bool saver = text == "/s" || text == "/S";
  const bool settings = text.size() >= 2 && text[0] == '/' && (text[1] == 'c' || text[1] == 'C');
  if ((mode == nupika::Mode::Saver) != saver) std::abort();
  if ((mode == nupika::Mode::Settings) != settings) std::abort();
  return 0;
}
