// The Windows backend: the Win32 API and GDI.
#pragma once

#include "windows_api.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime.h"
#include "saver_stage.h"
#include "time_of_day_text.h"

namespace nupika::win32 {

class Win32Runtime final : public Runtime {
 public:
  Win32Runtime(HINSTANCE instance, std::string command_text);

  bool PreviousInstance() override;
  std::string CommandText() override { return command_text_; }
  std::string ProgramFolder() override;
  char PathSeparator() const override { return '\\'; }
  // Windows starts a screen saver with its switches alone: no daemon hands over a window.
  SaverHostFacts SaverHost() override { return {}; }
  TwipSize StageMetrics() override;
  std::vector<TwipRect> WorkAreas() override;
  DeviceScale DisplayScale() override;
  std::string TimeOfDay() override;
  std::optional<TwipRect> TextInk(const std::string& text, const TextFont& font) override;
  int ShowCursor(bool show) override;
  TwipSize PictureSize(Picture picture) override;
  std::unique_ptr<FileSystem> Files() override;
  // The profile functions take an 8-bit file in the system's code page and
  // count a value in UTF-16 characters; the program reads as they do.
  std::optional<std::string> CodePageText(std::string_view bytes) override;
  TextUnit ValueUnit() const override { return TextUnit::Utf16; }
  [[noreturn]] void EndProgram() override;
  void ShowModal(SaverForm& form) override;
  void ShowModal(DialogForm& form) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowHosted(SaverForm&, const HostWindow&) override {}

 private:
  HINSTANCE instance_;
  SaverStage stage_;
  TimeOfDayText time_of_day_;
  std::string command_text_;
  HANDLE instance_mutex_ = nullptr;  // held open for the life of the process
};

}  // namespace nupika::win32
