// The mode choice on any command text: only "/s" and "/S" exactly run the
// saver, only "/c" or "/C" in front configures it, and only a saver
// daemon's own requests (nothing, "-root", "-window-id ID", or both) draw
// in its window, and only where the system has such daemons.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "main_procedure.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Whether every word of `text` is one of the daemon's switches or the
// window id after "-window-id".
bool DaemonWords(std::string_view text) {
  bool id_next = false;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) blank = text.size();
    const std::string_view word = text.substr(start, blank - start);
    const bool window_id = word == "-window-id" || word == "--window-id";
    if (!id_next && !window_id && word != "-root" && word != "--root") return false;
    id_next = window_id;
    start = blank + 1;
  }
  return !id_next;
}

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
  Require(text.empty() || DaemonWords(text));
  // The window id wins over the root window.
  if (text.find("window-id") != std::string_view::npos) Require(!host->root);
  Require(host->root || host->id != 0);
  if (!host->root) {
    // The window read back from the way a daemon names it.
    const auto again = nupika::ChooseHost("-window-id " + std::to_string(host->id), {true, std::nullopt});
    Require(again && *again == *host);
  }
  return 0;
}
