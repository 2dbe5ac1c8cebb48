// The mode choice on any command text: only "/s" and "/S" exactly run the
// saver, only "/c" or "/C" in front configures it, and only a saver
// daemon's own requests (nothing, "-root", "-window-id ID") draw in its
// window, and only where the system has such daemons.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "main_procedure.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const nupika::Mode mode = nupika::ChooseMode(whole);
  const bool saver = whole == "/s" || whole == "/S";
  const bool settings = whole.size() >= 2 && whole[0] == '/' && (whole[1] == 'c' || whole[1] == 'C');
  Require((mode == nupika::Mode::Saver) == saver);
  Require((mode == nupika::Mode::Settings) == settings);

  nupika::fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  nupika::SaverHostFacts facts;
  facts.supported = flags & 1;
  if (flags & 2) facts.window_variable = in.Word("0123456789abcdefxX -", 12);
  const std::string_view text = in.Rest();
  const auto host = nupika::ChooseHost(text, facts);
  if (!facts.supported) Require(!host);
  if (!host) return 0;
  Require(text.empty() || text == "-root" || text == "--root" || StartsWith(text, "-window-id ") ||
          StartsWith(text, "--window-id "));
  Require(host->root || host->id != 0);
  if (!host->root) {
    // The window read back from the way a daemon names it.
    const auto again = nupika::ChooseHost("-window-id " + std::to_string(host->id), {true, std::nullopt});
    Require(again && *again == *host);
  }
  return 0;
}
