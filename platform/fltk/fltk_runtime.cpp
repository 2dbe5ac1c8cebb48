#include "fltk_runtime.h"
#include "x11.h"

#include <FL/Fl.H>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "after_load.h"
#include "dialog_window.h"
#include "hosted_window.h"
#include "instance_lock.h"
#include "instance_lock_name.h"
#include "picture_cache.h"
#include "profile_file.h"
#include "saver_support.h"
#include "saver_window.h"
#include "scene_painter.h"
#include "screens.h"
#include "user_files.h"

namespace nupika::fltk {

FltkRuntime::FltkRuntime(int argc, char** argv) {
  // Only the time format follows the user's locale; number text stays "C".
  std::setlocale(LC_TIME, "");
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_text_ += ' ';
    command_text_ += argv[i];
  }
}

namespace {

// The time format's text comes in the character set of the user's time
// locale (only LC_TIME follows the user, so the program's own character
// set says nothing of it): EUC-JP for ja_JP.eucJP, say. The clock draws
// UTF-8, so other sets are converted; text that does not convert is kept.
std::string TimeTextToUtf8(const std::string& text) {
  static const iconv_t converter = [] {
    const locale_t time_locale = newlocale(LC_CTYPE_MASK, std::setlocale(LC_TIME, nullptr), nullptr);
    if (!time_locale) return reinterpret_cast<iconv_t>(-1);
    const std::string codeset = nl_langinfo_l(CODESET, time_locale);
    freelocale(time_locale);
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return reinterpret_cast<iconv_t>(-1);
    return iconv_open("UTF-8", codeset.c_str());
  }();
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string in = text;
  std::string out(text.size() * 4 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size(), to_left = out.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return text;
  out.resize(out.size() - to_left);
  return out;
}

// One saver per display: the display the toolkit opens, as $DISPLAY names it.
std::string LockName() {
  const char* display = std::getenv("DISPLAY");
  return InstanceLockName(display ? display : "");
}

}  // namespace

bool FltkRuntime::PreviousInstance() {
  // Asked before the display opens, which a start without one never gets
  // to: only a lock file already there is taken now, and a new one made
  // once the display is open (TakeLockOnceOpen).
  lock_wanted_ = true;
  const int fd = posix::TakeExistingInstanceLock(posix::LockFolder(), LockName());
  if (fd >= 0) instance_lock_ = fd;
  return fd == -2;
}

void FltkRuntime::TakeLockOnceOpen() {
  if (!lock_wanted_ || instance_lock_ >= 0) return;
  const int fd = posix::TakeInstanceLock(posix::LockFolder(), LockName());
  if (fd >= 0) instance_lock_ = fd;
  // Another copy made the file since it was asked, and runs: the same
  // answer as at the start, only later, and nothing is shown yet.
  if (fd == -2) std::_Exit(0);
}

std::string FltkRuntime::ProgramFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FltkRuntime::PrintUsage(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return true;
}

std::optional<UserConfigFacts> FltkRuntime::UserConfig() { return posix::UserConfigFromEnvironment(); }

bool FltkRuntime::MayWriteFolder(const std::string& folder) { return posix::MayWriteFolder(folder); }

bool FltkRuntime::MayWriteFile(const std::string& path) { return posix::MayWriteFile(path); }

bool FltkRuntime::PathExists(const std::string& path) { return posix::PathExists(path); }

FileError FltkRuntime::MakeFolders(const std::string& folder) { return posix::MakeFolders(folder); }

SaverHostFacts FltkRuntime::SaverHost() {
  SaverHostFacts facts{true, std::nullopt};
  if (const char* window = std::getenv("XSCREENSAVER_WINDOW")) facts.window_variable = window;
  return facts;
}

SaverLayout& FltkRuntime::Layout() {
  if (!layout_read_) {
    layout_ = ReadSaverLayout();
    layout_read_ = true;
  }
  return layout_;
}

TwipSize FltkRuntime::StageMetrics() {
  // In a daemon's window the stage is that window, whatever its size now.
  if (hosted_) return DisplayScale().ToTwips(hosted_->w(), hosted_->h());
  return Layout().StageTwips();
}

DeviceScale FltkRuntime::DisplayScale() { return Layout().scale; }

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

std::string FltkRuntime::TimeOfDay() {
  // Asked at every step of the clock, and the text changes once a second:
  // formatting it (time zone, locale) at each ask costs a fifth of the saver's
  // own work.
  const std::time_t now = std::time(nullptr);
  if (now == time_of_day_at_) return time_of_day_;
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, "%X", &local);
  time_of_day_ = TimeTextToUtf8(std::string(text, n));
  time_of_day_at_ = now;
  return time_of_day_;
}

std::optional<TwipRect> FltkRuntime::TextInk(const std::string& text, const TextFont& font) {
  fl_open_display();
  return ScenePainter::TextInk(text, font, Layout().scale);
}

int FltkRuntime::ShowCursor(bool show) {
  const int counter = pointer_.Change(show);
  SaverWindow::CursorChanged(pointer_.Visible());
  return counter;
}

TwipSize FltkRuntime::PictureSize(Picture picture) {
  const DeviceScale scale = Layout().scale;
  const ServerPicture* image = PictureFor(picture, scale);
  if (!image) return {};
  return scale.ToTwips(image->w, image->h);
}

std::string FltkRuntime::ReadProfileString(const std::string& section, const std::string& key,
                                           const std::string& fallback, std::size_t capacity,
                                           const std::string& path) {
  return profile_files_.Read(section, key, fallback, capacity, path);
}

FileError FltkRuntime::EditWholeFile(const std::string& path, const FileEdit& edit) {
  return profile_files_.Edit(path, edit);
}

FileError FltkRuntime::ReadWholeFile(const std::string& path, std::string& bytes) {
  return profile_files_.ReadWhole(path, bytes);
}

void FltkRuntime::EndProgram() {
  SaverWindow::ReleaseInput();
  std::_Exit(0);
}

void FltkRuntime::ShowModal(SaverForm& form) {
  OpenSaverDisplay();
  TakeLockOnceOpen();
  AfterLoad forgetful(form, [this] { ForgetSettings(); });
  SaverWindow window(forgetful, Layout(), pointer_.Visible());
  window.Run();
}

void FltkRuntime::ShowModal(DialogForm& form) {
  fl_open_display();  // FLTK's own report and exit without one
  TakeLockOnceOpen();
  RunDialogWindow(form, DisplayScale());
}

void FltkRuntime::ShowMessage(const std::string& title, const std::string& text) {
  ShowDialogMessage(title, text);
}

void FltkRuntime::ShowHosted(SaverForm& form, const HostWindow& host) {
  OpenSaverDisplay();
  AfterLoad forgetful(form, [this] { ForgetSettings(); });
  HostedWindow window(forgetful, host, DisplayScale());
  hosted_ = &window;
  window.Run();
  hosted_ = nullptr;
}

}  // namespace nupika::fltk
