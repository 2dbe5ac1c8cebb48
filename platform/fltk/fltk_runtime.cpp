#include "fltk_runtime.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <unistd.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "instance_lock.h"
#include "picture_cache.h"
#include "profile_file.h"
#include "saver_window.h"
#include "screens.h"

namespace nupika::fltk {

FltkRuntime::FltkRuntime(int argc, char** argv) {
  // Only the time format follows the user's locale; number text stays "C".
  std::setlocale(LC_TIME, "");
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_text_ += ' ';
    command_text_ += argv[i];
  }
}

bool FltkRuntime::PreviousInstance() {
  const int fd = TakeInstanceLock(LockFolder());
  if (fd >= 0) instance_lock_ = fd;
  return fd == -2;
}

std::string FltkRuntime::ProgramFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

SaverLayout& FltkRuntime::Layout() {
  if (!layout_read_) {
    layout_ = ReadSaverLayout();
    layout_read_ = true;
  }
  return layout_;
}

TwipSize FltkRuntime::StageMetrics() { return Layout().StageTwips(); }

DeviceScale FltkRuntime::DisplayScale() { return Layout().scale; }

std::string FltkRuntime::TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, "%X", &local);
  return std::string(text, n);
}

int FltkRuntime::ShowCursor(bool show) {
  cursor_counter_ += show ? 1 : -1;
  SaverWindow::CursorChanged(cursor_counter_ >= 0);
  return cursor_counter_;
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
  return ReadProfileFile(section, key, fallback, capacity, path);
}

int FltkRuntime::WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& value, const std::string& path) {
  return WriteProfileFile(section, key, value, path);
}

void FltkRuntime::EndProgram() {
  SaverWindow::ReleaseInput();
  std::_Exit(0);
}

void FltkRuntime::ShowModal(SaverForm& form) {
  SaverWindow::SkipComposeTable();  // the layout opens the display
  SaverWindow window(form, Layout(), cursor_counter_ >= 0);
  window.Run();
}

}  // namespace nupika::fltk
