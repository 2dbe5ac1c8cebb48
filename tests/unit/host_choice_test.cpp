/*
 * Checks what a start runs, given its command text and the XSCREENSAVER_WINDOW variable, and that
 * a Nocto shown in another program's window ignores input. The first two tests go through one
 * helper that asks ChooseHost first and falls back to ChooseMode only when no host window comes
 * out of it, so a row compares a single word. The last test drives a hosted Nocto directly on the
 * fake runtime and counts whether it ended or touched the pointer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "fake_runtime.h"
#include "main_procedure.h"
#include "nocto.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

// What a start runs, in words: "window 0x..." or "root" for a daemon's
// window, else the mode of the command text.
std::string Outcome(const std::string& text, std::optional<std::string> variable, bool supported = true) {
  const SaverHostFacts facts{supported, std::move(variable)};
  if (const std::optional<HostWindow> host = ChooseHost(text, facts)) {
    if (host->root) return "root";
    // Sixteen bytes are enough: the longest text is "0xffffffff", ten characters and the
    // terminator.
    char id[16];
    std::snprintf(id, sizeof id, "%#x", host->id);
    return std::string("window ") + id;
  }
  switch (ChooseMode(text)) {
    case Mode::Saver:
      return "saver";
    case Mode::Settings:
      return "settings";
    case Mode::Idle:
      return "idle";
    case Mode::None:
      break;
  }
  return "none";
}

struct HostCase {
  const char* text;
  std::optional<std::string> variable;  // XSCREENSAVER_WINDOW; unset when nullopt
  const char* outcome;
};

TEST(ChooseHost, DaemonRequestsAndTheEnvironmentMakeTheMode) {
  const std::optional<std::string> unset;
  // 31457284 is 0x1e00004 in decimal, so both spellings must give the same window. An id has to be
  // the whole text, nonzero and within 32 bits: 0xffffffff passes and 0x100000000 does not. An
  // unusable variable leaves -root as it is, but an unusable -window-id gives none even when the
  // variable names a good window.
  const HostCase cases[] = {
      {"", "0x1e00004", "window 0x1e00004"},
      {"", "31457284", "window 0x1e00004"},
      {"", unset, "none"},
      {"", "", "none"},
      {"", "junk", "none"},
      {"", "0", "none"},
      {"", "0x", "none"},
      {"", " 0x1e00004", "none"},
      {"", "0x100000000", "none"},
      {"", "0xffffffff", "window 0xffffffff"},
      {"-root", unset, "root"},
      {"--root", unset, "root"},
      {"-root", "0x1e00004", "window 0x1e00004"},
      {"--root", "0x1e00004", "window 0x1e00004"},
      {"-root", "junk", "root"},
      {"-window-id 123", unset, "window 0x7b"},
      {"--window-id 0x1e00004", unset, "window 0x1e00004"},
      {"-window-id 0X1E00004", unset, "window 0x1e00004"},
      // The argument names the window even when the environment names another.
      {"-window-id 123", "0x1e00004", "window 0x7b"},
      {"-window-id junk", unset, "none"},
      {"-window-id junk", "0x1e00004", "none"},
      {"-window-id", unset, "none"},
      {"-window-id ", unset, "none"},
      {"-window-id -123", unset, "none"},
      {"-window-id 12 3", unset, "none"},
      {"-window-id  123", unset, "none"},
      {"-window-id 0", unset, "none"},
      {"-window-id 99999999999", unset, "none"},
      {"---window-id 123", unset, "none"},
      {"-window-id=123", unset, "none"},
      // The settings tool's preview: both switches; the window id wins.
      {"--root --window-id 0x400B6B", unset, "window 0x400b6b"},
      {"--root --window-id 0x400B6B", "0x1e00004", "window 0x400b6b"},
      {"-window-id 12 -root", unset, "window 0xc"},
      {"-window-id 12 --root", "0x1e00004", "window 0xc"},
      {"-root -window-id 12", unset, "window 0xc"},
      {"--window-id 0x400B6B --root", unset, "window 0x400b6b"},
      {"--root --window-id 0x400B6B x", unset, "none"},
      {"--root --window-id 0x400B6B ", unset, "none"},
      {"--root --window-id 0x400B6B -root", unset, "none"},
      {"-window-id 12 -root x", unset, "none"},
      {"-window-id 12 -root -root", unset, "none"},
      {"-window-id 12 -window-id 13", unset, "none"},
      {"-root  -window-id 12", unset, "none"},
      {"-root -window-id", unset, "none"},
      {"-root -window-id junk", "0x1e00004", "none"},
      {"-window-id -root", unset, "none"},
      {"-root -root", unset, "none"},
      {"-root /s", unset, "none"},
      {"-root /s", "0x1e00004", "none"},
      {"-root x", unset, "none"},
      {"-root ", unset, "none"},
      {"-ROOT", unset, "none"},
      {"root", unset, "none"},
      {"-s", "0x1e00004", "none"},
      // The command-text rules hold whatever the environment says.
      {"/s", "0x1e00004", "saver"},
      {"/S", unset, "saver"},
      {"/c", "0x1e00004", "settings"},
      {"/c:1234", unset, "settings"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome(c.text, c.variable), c.outcome)
        << '"' << c.text << "\" with XSCREENSAVER_WINDOW " << (c.variable ? '"' + *c.variable + '"' : "unset");
  }
}

TEST(ChooseHost, NoneWhereTheSystemHasNoSuchDaemons) {
  // The variable holds a usable window in each of these runs, so only the false flag can turn the
  // outcome into "none".
  for (const char* text : {"", "-root", "--root", "-window-id 123", "--root --window-id 0x400B6B"}) {
    EXPECT_EQ(Outcome(text, "0x1e00004", false), "none") << text;
  }
  EXPECT_EQ(Outcome("/s", "0x1e00004", false), "saver");
}

// The same events end a saver in its own window; here KeyDown and MouseUp must return instead of
// throwing ProgramEnded.
TEST(HostedNocto, InputNeverEndsIt) {
  FakeRuntime rt;
  Nocto nocto(rt, Hosting::Hosted);
  nocto.Load();
  nocto.KeyDown();
  // The point is (4500, 9000), outside the clock's rectangle, and the pet has no picture yet, so
  // neither swallows the click.
  nocto.MouseDown(300 * 15.0f, 600 * 15.0f);  // twips at 96 dpi
  nocto.MouseUp(300 * 15.0f, 600 * 15.0f);
  // Five different places, (300, 300) to (1500, 1500); unhosted, the third change of position
  // would already end it.
  for (int i = 1; i <= 5; ++i) nocto.MouseMove(i * 300.0f, i * 300.0f);
  EXPECT_EQ(rt.ended, 0);
  // Zero calls also means that Load left the pointer alone, where an unhosted Load hides it.
  EXPECT_EQ(rt.show_cursor_calls, 0);
}

}  // namespace
}  // namespace nupika
