#include "fltk_runtime.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <unistd.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "dialog_window.h"
#include "hosted_window.h"
#include "instance_lock.h"
#include "picture_cache.h"
#include "profile_file.h"
#include "saver_window.h"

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

SaverHostFacts FltkRuntime::SaverHost() {
  SaverHostFacts facts{true, std::nullopt};
  if (const char* window = std::getenv("XSCREENSAVER_WINDOW")) facts.window_variable = window;
  return facts;
}

TwipSize FltkRuntime::StageMetrics() {
  // In a daemon's window the stage is that window, whatever its size now.
  if (hosted_) return {hosted_->w() * kTwipsPerPixel, hosted_->h() * kTwipsPerPixel};
  int x, y, w, h;
  Fl::screen_xywh(x, y, w, h, 0);
  return {w * kTwipsPerPixel, h * kTwipsPerPixel};
}

std::vector<TwipRect> FltkRuntime::WorkAreas() {
  std::vector<TwipRect> areas;
  for (int i = 0; i < Fl::screen_count(); ++i) {
    int x, y, w, h;
    Fl::screen_work_area(x, y, w, h, i);
    areas.push_back({x * kTwipsPerPixel, y * kTwipsPerPixel, w * kTwipsPerPixel, h * kTwipsPerPixel});
  }
  return areas;
}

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
  const Fl_RGB_Image* image = PictureImage(picture);
  if (!image) return {};
  return {image->w() * kTwipsPerPixel, image->h() * kTwipsPerPixel};
}

std::string FltkRuntime::ReadProfileString(const std::string& section, const std::string& key,
                                           const std::string& fallback, std::size_t capacity,
                                           const std::string& path) {
  return profile_files_.Read(section, key, fallback, capacity, path);
}

int FltkRuntime::WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& value, const std::string& path) {
  return profile_files_.Write(section, key, value, path);
}

void FltkRuntime::EndProgram() {
  SaverWindow::ReleaseInput();
  std::_Exit(0);
}

namespace {

// The form as it is, but once it has loaded, the settings file read for it
// is let go: a saver runs for hours and never reads it again.
class ForgetSettingsAfterLoad final : public SaverForm {
 public:
  ForgetSettingsAfterLoad(SaverForm& form, ProfileFiles& files) : form_(form), files_(files) {}
  void Load() override {
    form_.Load();
    files_.Forget();
  }
  std::vector<Timer*> Timers() override { return form_.Timers(); }
  void TimerTick(Timer& timer) override { form_.TimerTick(timer); }
  void KeyDown() override { form_.KeyDown(); }
  void MouseDown(float x, float y) override { form_.MouseDown(x, y); }
  void MouseUp(float x, float y) override { form_.MouseUp(x, y); }
  void MouseMove(float x, float y) override { form_.MouseMove(x, y); }
  void Close() override { form_.Close(); }
  const SaverScene& Scene() const override { return form_.Scene(); }
  std::vector<TwipRect> TakeDamage() override { return form_.TakeDamage(); }

 private:
  SaverForm& form_;
  ProfileFiles& files_;
};

}  // namespace

void FltkRuntime::ShowModal(SaverForm& form) {
  ForgetSettingsAfterLoad forgetful(form, profile_files_);
  SaverWindow window(forgetful, cursor_counter_ >= 0);
  window.Run();
}

void FltkRuntime::ShowModal(DialogForm& form) { RunDialogWindow(form); }

void FltkRuntime::ShowMessage(const std::string& title, const std::string& text) {
  ShowDialogMessage(title, text);
}

void FltkRuntime::ShowHosted(SaverForm& form, const HostWindow& host) {
  ForgetSettingsAfterLoad forgetful(form, profile_files_);
  HostedWindow window(forgetful, host);
  hosted_ = &window;
  window.Run();
  hosted_ = nullptr;
}

}  // namespace nupika::fltk
