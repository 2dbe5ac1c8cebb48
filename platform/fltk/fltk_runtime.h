// The Linux backend: FLTK 1.3 on X11.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "instance_lock.h"
#include "linux_files.h"
#include "pointer_counter.h"
#include "runtime.h"
#include "saver_stage.h"
#include "time_of_day.h"

namespace nupika::fltk {

class FltkRuntime final : public Runtime {
 public:
  // `display_name` is the display whose lock keeps one saver there.
  FltkRuntime(int argc, char** argv, std::string display_name);

  bool PreviousInstance() override;
  std::string CommandText() override { return command_text_; }
  std::string ProgramFolder() override;
  char PathSeparator() const override { return '/'; }
  bool PrintUsage(const std::string& text) override;
  void PrintError(const std::string& text) override;
  TextCoverage Coverage(const std::string& text) override;
  SaverHostFacts SaverHost() override;
  TwipSize StageMetrics() override;
  std::vector<TwipRect> WorkAreas() override;
  DeviceScale DisplayScale() override;
  std::string TimeOfDay() override;
  std::optional<TwipRect> TextInk(const std::string& text, const TextFont& font) override;
  int ShowCursor(bool show) override;
  TwipSize PictureSize(Picture picture) override;
  std::unique_ptr<FileSystem> Files() override { return posix::LinuxFileSystem(); }
  std::optional<UserConfigFacts> UserConfig() override;
  std::optional<PathFacts> LookAtPath(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  FileError MakeFolders(const std::string& folder) override;
  [[noreturn]] void EndProgram() override;
  void EndProgramWithStatus(int status) override;
  void ShowModal(SaverForm& form) override;
  void ShowModal(DialogForm& form) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowHosted(SaverForm& form, const HostWindow& window) override;

  WaitingSystem* Waiting() override { return waiting_ ? waiting_() : nullptr; }
  // Serves the waiting mode with the system `make` gives, made only when
  // the mode is asked for.
  void ServeWaiting(std::function<WaitingSystem*()> make) { waiting_ = std::move(make); }

 private:
  // Makes and takes the instance lock, where the single-instance rule was
  // asked and found no file; ends the program where another copy holds it.
  void TakeLockOnceOpen();

  std::string command_text_;
  SaverStage stage_;
  PointerCounter pointer_;
  posix::TimeOfDay time_of_day_;
  std::string display_name_;
  posix::InstanceLock instance_lock_;
  bool lock_wanted_ = false;  // the single-instance rule applies to this start
  std::function<WaitingSystem*()> waiting_;
};

}  // namespace nupika::fltk
