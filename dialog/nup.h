// The settings dialog `nup`: the clock options and where the dialog stands,
// loaded from the settings file and stored on OK.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nup_elements.h"
#include "runtime.h"
#include "settings.h"

namespace nupika {

// The window a configure command names, as the system's display settings
// pass their own: "/c:N" with N in decimal. Nothing for any other text.
std::optional<std::uint64_t> ConfigureOwner(std::string_view command_text);

// What a user's click makes of a check box's state: clear and greyed boxes
// become checked, a checked one clear, as a two-state box does.
std::int16_t ClickedValue(std::int16_t value);

// Why OK stored nothing, in the words the user reads under the file's name,
// and under a folder's that could not be made.
const char* SaveFailureReason(FileError error);
const char* FolderFailureReason(FileError error);
// The whole message: what could not be stored, where (the file or folder
// the system refused, behind a link where it leads), and why.
std::string SaveFailureMessage(const StoreResult& failure);

class Nup final : public DialogForm {
 public:
  explicit Nup(Runtime& runtime);

  const std::vector<DialogElement>& Elements() const override { return NupElements(); }
  const char* Title() const override { return "ヌピカスクリーンセーバー"; }
  TwipSize ClientSize() const override { return {6465, 4095}; }
  Rgb Background() const override { return {255, 192, 192}; }

  void Load() override;
  TwipPoint OpeningPlace(TwipSize outer) override;
  std::optional<std::uint64_t> Owner() const override { return owner_; }
  int CheckValue(int element) const override;
  int FirstFocus() const override { return ClockBox; }
  KeyEffect Key(DialogKey key, int focused) override;
  void Press(int element, TwipPoint outer) override;
  void Close() override;

  // The rules a key or a press runs, each on its own. The Tab key's next
  // stop from `from` (Shift+Tab: `backward`):
  int NextFocus(int from, bool backward) const;
  // the outer window's top-left moved (screen twips):
  void Moved(TwipPoint outer);
  // a click on a box or a button:
  void Click(int element);
  // any key down while `element` has the focus:
  void KeyDown(int element);

  // Option n (1 to 9), the state of its box: "Val<n>".
  std::int16_t Option(int n) const { return options_[static_cast<std::size_t>(n - 1)]; }
  // The place OK stores, screen twips: "top1" and "left1".
  std::int32_t Top() const { return top_; }
  std::int32_t Left() const { return left_; }

 private:
  void ClickOption(int n);
  void Ok();
  // Stores the dialog's place and the nine boxes as one change of the file:
  // all eleven keys or none.
  StoreResult Store();

  Runtime& runtime_;
  std::optional<std::uint64_t> owner_;
  std::array<std::int16_t, 9> options_{};
  std::int32_t top_ = 0;
  std::int32_t left_ = 0;
};

}  // namespace nupika
