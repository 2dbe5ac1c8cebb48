// The Linux backend: FLTK 1.3 on X11.
#pragma once

#include <string>
#include <vector>

#include "runtime.h"
#include "screen_layout.h"

namespace nupika::fltk {

class FltkRuntime final : public Runtime {
 public:
  FltkRuntime(int argc, char** argv);

  bool PreviousInstance() override;
  std::string CommandText() override { return command_text_; }
  std::string ProgramFolder() override;
  char PathSeparator() const override { return '/'; }
  TwipSize StageMetrics() override;
  DeviceScale DisplayScale() override;
  std::string TimeOfDay() override;
  int ShowCursor(bool show) override;
  TwipSize PictureSize(Picture picture) override;
  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback, std::size_t capacity,
                                const std::string& path) override;
  int WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                         const std::string& path) override;
  [[noreturn]] void EndProgram() override;
  void ShowModal(SaverForm& form) override;

 private:
  // The monitors, read on first use and kept up to date by the saver
  // window as they change.
  SaverLayout& Layout();

  std::string command_text_;
  SaverLayout layout_;
  bool layout_read_ = false;
  int cursor_counter_ = 0;
  int instance_lock_ = -1;  // held open for the life of the process
};

}  // namespace nupika::fltk
