#include "fltk_runtime.h"

#include "x11.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>

#include "dialog_window.h"
#include "environment.h"
#include "hosted_window.h"
#include "picture_cache.h"
#include "program_folder.h"
#include "saver_window.h"
#include "scene_painter.h"
#include "screens.h"
#include "user_files.h"
#include "x_connection.h"

namespace nupika::fltk {
namespace {

// FLTK 1.3 reads its options through Fl_Preferences the first time one is
// asked, and that reading writes ~/.fltk/fltk.org/fltk.prefs (root's also
// the system's file) even when nothing is set. The program writes nothing
// but its settings file, so the options are given before FLTK asks: the
// flag that says they are read is FLTK's own private one, reached the one
// way C++ leaves open to it, an explicit instantiation.
unsigned char* FltkOptionsReadFlag();
template <unsigned char* Flag>
struct OptionsReadFlag {
  friend unsigned char* FltkOptionsReadFlag() { return Flag; }
};
template struct OptionsReadFlag<&Fl::options_read_>;

// FLTK's own defaults, as it would read them with no preferences file.
void GiveFltkOptions() {
  *FltkOptionsReadFlag() = 1;
  Fl::option(Fl::OPTION_ARROW_FOCUS, false);
  Fl::option(Fl::OPTION_VISIBLE_FOCUS, true);
  Fl::option(Fl::OPTION_DND_TEXT, true);
  Fl::option(Fl::OPTION_SHOW_TOOLTIPS, true);
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
}

}  // namespace

FltkRuntime::FltkRuntime(int argc, char** argv, std::string display_name)
    : stage_(ReadSaverLayout), display_name_(std::move(display_name)) {
  GiveFltkOptions();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_text_ += ' ';
    command_text_ += argv[i];
  }
}

bool FltkRuntime::PreviousInstance() {
  // Asked before the display opens, which a start without one never gets
  // to: only a lock file already there is taken now, and a new one made
  // once the display is open (TakeLockOnceOpen).
  lock_wanted_ = true;
  return instance_lock_.SecondCopy(display_name_, posix::InstanceLock::Make::Never);
}

void FltkRuntime::TakeLockOnceOpen() {
  if (!lock_wanted_ || instance_lock_.Held()) return;
  // Another copy made the file since it was asked, and runs: the same
  // answer as at the start, only later, and nothing is shown yet.
  if (instance_lock_.SecondCopy(display_name_, posix::InstanceLock::Make::IfMissing)) std::_Exit(0);
}

std::string FltkRuntime::ProgramFolder() { return posix::ProgramFolder(); }

bool FltkRuntime::PrintUsage(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return true;
}

void FltkRuntime::PrintError(const std::string& text) { std::fputs(text.c_str(), stderr); }

TextCoverage FltkRuntime::Coverage(const std::string& text) { return FaceCoverage(text); }

std::optional<UserConfigFacts> FltkRuntime::UserConfig() { return posix::UserConfigFromEnvironment(); }

std::optional<PathFacts> FltkRuntime::LookAtPath(const std::string& path) { return posix::LookAtPath(path); }

bool FltkRuntime::PathExists(const std::string& path) { return posix::PathExists(path); }

FileError FltkRuntime::MakeFolders(const std::string& folder) { return posix::MakeFolders(folder); }

SaverHostFacts FltkRuntime::SaverHost() {
  SaverHostFacts facts{true, std::nullopt};
  if (const char* window = std::getenv("XSCREENSAVER_WINDOW")) facts.window_variable = window;
  return facts;
}

TwipSize FltkRuntime::StageMetrics() { return stage_.Twips(); }

DeviceScale FltkRuntime::DisplayScale() { return stage_.Scale(); }

std::vector<TwipRect> FltkRuntime::WorkAreas() {
  const DeviceScale scale = DisplayScale();
  std::vector<TwipRect> areas;
  for (int i = 0; i < Fl::screen_count(); ++i) {
    PixelRect r;
    Fl::screen_work_area(r.x, r.y, r.w, r.h, i);
    areas.push_back(scale.ToTwips(r));
  }
  return areas;
}

std::string FltkRuntime::TimeOfDay() { return time_of_day_.Now(); }

std::optional<TwipRect> FltkRuntime::TextInk(const std::string& text, const TextFont& font) {
  fl_open_display();
  return ScenePainter::TextInk(text, font, stage_.Scale());
}

int FltkRuntime::ShowCursor(bool show) {
  const int counter = pointer_.Change(show);
  SaverWindow::CursorChanged(pointer_.Visible());
  return counter;
}

TwipSize FltkRuntime::PictureSize(Picture picture) {
  const DeviceScale scale = stage_.Scale();
  const ServerPicture* image = PictureFor(picture, scale);
  if (!image) return {};
  return scale.ToTwips(image->w, image->h);
}

[[noreturn]] static void EndWith(int status) {
  SaverWindow::ReleaseInput();
  std::fflush(stdout);
  std::_Exit(status);
}

void FltkRuntime::EndProgram() { EndWith(0); }

void FltkRuntime::EndProgramWithStatus(int status) { EndWith(status); }

void FltkRuntime::ShowModal(SaverForm& form) {
  OpenSaverDisplay();
  TakeLockOnceOpen();
  SaverWindow window(form, stage_.Layout(), pointer_.Visible());
  window.Run();
}

void FltkRuntime::ShowModal(DialogForm& form) {
  fl_open_display();  // FLTK's own report and exit without one
  TakeLockOnceOpen();
  RunDialogWindow(form, DisplayScale());
}

void FltkRuntime::ShowMessage(const std::string& title, const std::string& text) { ShowDialogMessage(title, text); }

void FltkRuntime::ShowHosted(SaverForm& form, const HostWindow& host) {
  OpenSaverDisplay();
  HostedWindow window(form, host, DisplayScale());
  stage_.DrawIn([&window] { return PixelSize{window.w(), window.h()}; });
  window.Run();
  stage_.DrawIn(nullptr);
}

}  // namespace nupika::fltk
