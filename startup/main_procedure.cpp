#include "main_procedure.h"

#include <vector>

#include "idle_wait.h"
#include "nocto.h"
#include "nup.h"
#include "nup_fonts.h"
#include "settings.h"
#include "settings_location.h"
#include "xscreensaver_list.h"

namespace nupika {

Mode ChooseMode(std::string_view text) {
  if (text == "/s" || text == "/S") return Mode::Saver;
  if (text == "--idle") return Mode::Idle;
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

// Whether `word` is the switch `name` with one dash or two.
bool IsSwitch(std::string_view word, std::string_view name) {
  if (word.starts_with("--")) word.remove_prefix(2);
  else if (word.starts_with("-")) word.remove_prefix(1);
  else return false;
  return word == name;
}

}  // namespace

std::optional<HostWindow> ChooseHost(std::string_view text, const SaverHostFacts& facts) {
  if (!facts.supported) return std::nullopt;
  std::optional<HostWindow> named;
  if (facts.window_variable) {
    if (const auto id = WindowId(*facts.window_variable)) named = HostWindow{false, *id};
  }
  if (text.empty()) return named;
  // The words, one blank between each: any other spacing is not a request.
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    const std::size_t blank = text.find(' ', start);
    words.push_back(text.substr(start, blank - start));
    if (words.back().empty() || words.size() > 3) return std::nullopt;
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  // "-root" at most once, "-window-id ID" at most once, in either order:
  // the settings tool's preview asks for both, and the window id wins.
  bool root = false;
  std::optional<std::uint32_t> window;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (IsSwitch(words[i], "root") && !root) {
      root = true;
    } else if (IsSwitch(words[i], "window-id") && !window && i + 1 < words.size()) {
      window = WindowId(words[++i]);
      if (!window) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (window) return HostWindow{false, *window};
  return named ? named : HostWindow{true, 0};
}

bool AsksForUsage(std::string_view text) { return text == "--help" || text == "-h"; }

namespace {

// The settings file, and where it is read from until OK first makes it.
std::string WhereSettingsAre(const SettingsLocation& location) {
  if (location.file.empty()) return "none to store in (no home folder); read from " + location.read_from + "\n";
  std::string text = location.file + " (written by the dialog's OK)\n";
  if (location.read_from != location.file) text += "  read from " + location.read_from + " until then\n";
  return text;
}

// The folder `levels` above `folder`: ("/usr/libexec/xscreensaver/", 2) is "/usr".
std::string FolderAbove(std::string folder, int levels, char separator) {
  while (!folder.empty() && folder.back() == separator) folder.pop_back();
  for (int i = 0; i < levels; ++i) {
    const std::size_t last = folder.find_last_of(separator);
    folder.erase(last == std::string::npos ? 0 : last);
  }
  return folder;
}

}  // namespace

std::string UsageText(Runtime& runtime) {
  // The autostart entry the install put under share/ of the prefix two
  // folders above the program (lib/nupika, libexec/xscreensaver).
  const std::string prefix = FolderAbove(AppFolder(runtime), 2, runtime.PathSeparator());
  // clang-format off
  const std::string idle =
      "  --idle           wait for the session's idle time and run the saver, again and again\n"
      "                   (Linux); stands down where XScreenSaver or mate-screensaver runs.\n"
      "                   Idle time: [idle] seconds= in the settings (default 600), read at its start.\n"
      "                   On at login: GNOME, KDE Plasma, XFCE, LXQt: install -D -m 644\n"
      "                   " + prefix + "/share/nupika/nupika-idle.desktop ~/.config/autostart/nupika-idle.desktop\n"
      "                   MATE: choose Nupika in its Screensaver preferences; sway: exec nupika --idle;\n"
      "                   another X11 window manager: nupika --idle & where the session starts.\n";
  return "Usage: nupika /s | /c | --idle | -root | -window-id ID | " + std::string(kAddToXScreenSaver) + "\n"
         "  /s, /S           run the screen saver\n"
         "  /c               open the settings dialog\n" +
         idle +
         "  -root            draw in the window XSCREENSAVER_WINDOW names, else the root window\n"
         "  -window-id ID    draw in the window ID (decimal or 0x hex)\n"
         "  -root and -window-id (one or two dashes) are a saver daemon's requests; with\n"
         "  both, the window id wins, and with nothing the window XSCREENSAVER_WINDOW names.\n"
         "  " + std::string(kAddToXScreenSaver) + "  adds Nupika to the hack list of ~/.xscreensaver\n"
         "  Any other text ends at once. A second copy ends at once (not for the daemon's).\n"
         "Settings: " +
         WhereSettingsAre(LocateSettings(runtime));
  // clang-format on
}

void MainProcedure(Runtime& runtime) {
  // A daemon's window: the daemon owns input and the pointer, and may run a
  // preview beside the real one, so hosted runs leave the instance lock alone.
  if (const std::optional<HostWindow> host = ChooseHost(runtime.CommandText(), runtime.SaverHost())) {
    Nocto nocto(runtime, Hosting::Hosted);
    runtime.ShowHosted(nocto, *host);
    return;
  }
  // Before the lock: asking how to use it works while the saver runs.
  if (AsksForUsage(runtime.CommandText()) && runtime.PrintUsage(UsageText(runtime))) return;
  // Before the saver's lock, which the saver it starts takes: the waiting
  // process keeps one of its own, one per session.
  if (ChooseMode(runtime.CommandText()) == Mode::Idle) {
    if (WaitingSystem* waiting = runtime.Waiting())
      waiting->EndProcess(RunWaiting(*waiting, ReadIdleTime(runtime, *waiting)));
    return;
  }
  // Where XScreenSaver can run it: the daemons that hand over a window.
  if (runtime.CommandText() == kAddToXScreenSaver && runtime.SaverHost().supported) {
    AddToXScreenSaver(runtime);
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
      if (const auto report = NoFontReport(runtime.Coverage(DrawnTexts(nup.Elements())))) {
        runtime.PrintError(*report);
        runtime.EndProgramWithStatus(kNoFontsStatus);
        return;
      }
      runtime.ShowModal(nup);
      break;
    }
    case Mode::Idle:
    case Mode::None:
      break;
  }
}

}  // namespace nupika
