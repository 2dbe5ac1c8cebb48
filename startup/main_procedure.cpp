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

namespace {

// A window id as the daemons write it: decimal, or hexadecimal after "0x";
// X ids are 32-bit and never 0.
std::optional<std::uint32_t> WindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = 16;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The rest of `text` after `prefix`, if it starts with it.
std::optional<std::string_view> After(std::string_view text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return text.substr(prefix.size());
}

}  // namespace

std::optional<HostWindow> ChooseHost(std::string_view text, const SaverHostFacts& facts) {
  if (!facts.supported) return std::nullopt;
  std::optional<HostWindow> named;
  if (facts.window_variable) {
    if (const auto id = WindowId(*facts.window_variable)) named = HostWindow{false, *id};
  }
  if (text.empty()) return named;
  if (text == "-root" || text == "--root") return named ? named : HostWindow{true, 0};
  std::optional<std::string_view> id_text = After(text, "-window-id ");
  if (!id_text) id_text = After(text, "--window-id ");
  if (!id_text) return std::nullopt;
  if (const auto id = WindowId(*id_text)) return HostWindow{false, *id};
  return std::nullopt;
}

void MainProcedure(Runtime& runtime) {
  // A daemon's window: the daemon owns input and the pointer, and may run a
  // preview beside the real one, so hosted runs leave the instance lock alone.
  if (const std::optional<HostWindow> host = ChooseHost(runtime.CommandText(), runtime.SaverHost())) {
    Nocto nocto(runtime, Hosting::Hosted);
    runtime.ShowHosted(nocto, *host);
    return;
  }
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
