// The Linux backend: FLTK 1.3 on X11.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "pointer_counter.h"
#include "profile_file.h"
#include "runtime.h"
#include "screen_layout.h"

namespace nupika::fltk {

class HostedWindow;

class FltkRuntime final : public Runtime {
 public:
  FltkRuntime(int argc, char** argv);

  bool PreviousInstance() override;
  std::string CommandText() override { return command_text_; }
  std::string ProgramFolder() override;
  char PathSeparator() const override { return '/'; }
  bool PrintUsage(const std::string& text) override;
  SaverHostFacts SaverHost() override;
  TwipSize StageMetrics() override;
  std::vector<TwipRect> WorkAreas() override;
  DeviceScale DisplayScale() override;
  std::string TimeOfDay() override;
  std::optional<TwipRect> TextInk(const std::string& text, const TextFont& font) override;
  int ShowCursor(bool show) override;
  TwipSize PictureSize(Picture picture) override;
  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback, std::size_t capacity,
                                const std::string& path) override;
  FileError EditWholeFile(const std::string& path, const FileEdit& edit) override;
  FileError ReadWholeFile(const std::string& path, std::string& bytes) override;
  std::optional<UserConfigFacts> UserConfig() override;
  bool MayWriteFolder(const std::string& folder) override;
  bool MayWriteFile(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  FileError MakeFolders(const std::string& folder) override;
  [[noreturn]] void EndProgram() override;
  void ShowModal(SaverForm& form) override;
  void ShowModal(DialogForm& form) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowHosted(SaverForm& form, const HostWindow& window) override;

  // Lets go of the settings files read so far.
  void ForgetSettings() { profile_files_.Forget(); }

 private:
  // The monitors, read on first use and kept up to date by the saver
  // window as they change.
  SaverLayout& Layout();

  std::string command_text_;
  SaverLayout layout_;
  bool layout_read_ = false;
  PointerCounter pointer_;
  // The time of day as last formatted, and the second it is of.
  std::string time_of_day_;
  std::time_t time_of_day_at_ = -1;
  // Makes and takes the instance lock, where the single-instance rule was
  // asked and found no file; ends the program where another copy holds it.
  void TakeLockOnceOpen();

  int instance_lock_ = -1;  // held open for the life of the process
  bool lock_wanted_ = false;  // the single-instance rule applies to this start
  ProfileFiles profile_files_;
  const HostedWindow* hosted_ = nullptr;  // the daemon's window, when drawn in one
};

}  // namespace nupika::fltk
