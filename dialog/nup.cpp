#include "nup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "placement.h"
#include "settings.h"

namespace nupika {
namespace {

// An option's box -> the option's number, 1 to 9; 0 for any other element.
int OptionOf(int element) {
  for (int n = 1; n <= 9; ++n) {
    if (OptionBox(n) == element) return n;
  }
  return 0;
}

// Screen twips as the settings file keeps them: whole, halves to even,
// held to the 32-bit range.
std::int32_t WholeTwips(float twips) {
  const double rounded = std::nearbyint(static_cast<double>(twips));
  if (!(rounded == rounded)) return 0;  // NaN
  return static_cast<std::int32_t>(
      std::clamp<double>(rounded, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The Tab key's round, in order.
std::vector<int> TabRound(const std::vector<DialogElement>& elements) {
  std::vector<int> round;
  for (int i = 0; i < static_cast<int>(elements.size()); ++i) {
    if (elements[static_cast<std::size_t>(i)].tab >= 0) round.push_back(i);
  }
  std::sort(round.begin(), round.end(), [&elements](int a, int b) {
    return elements[static_cast<std::size_t>(a)].tab < elements[static_cast<std::size_t>(b)].tab;
  });
  return round;
}

}  // namespace

std::optional<std::uint64_t> ConfigureOwner(std::string_view text) {
  if (text.size() < 4 || text[0] != '/' || (text[1] != 'c' && text[1] != 'C') || text[2] != ':') return {};
  std::uint64_t n = 0;
  for (const char c : text.substr(3)) {
    if (c < '0' || c > '9') return {};
    if (n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return {};
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n == 0) return {};
  return n;
}

std::int16_t ClickedValue(std::int16_t value) { return value == 1 ? 0 : 1; }

const char* SaveFailureReason(FileError error) {
  switch (error) {
    case FileError::DiskFull:
      return "ディスクの空き容量が足りません。";
    case FileError::NoPermission:
      return "このファイルか、そのフォルダーに書き込む権限がありません。";
    case FileError::FolderGone:
      return "ファイルを置くフォルダーが見つかりません。";
    case FileError::ForeignLink:
      return "このファイルは他のユーザーが作ったリンクなので、書き込みません。";
    case FileError::NotAFile:
      return "この名前のものは設定ファイルではありません。";
    case FileError::InUse:
      return "このファイルは他のプログラムが使用中です。そのプログラムを閉じてから、もう一度お試しください。";
    case FileError::KeptChanging:
      return "保存している間に、他のプログラムがこのファイルを書き換え続けました。";
    case FileError::TooLarge:
      return "このファイルは設定ファイルとしては大きすぎます。";  // SaveFailureMessage says by how much
    case FileError::NoHome:
      return "ホームフォルダーがないため、設定を保存する場所がありません。";
    case FileError::None:
    case FileError::Other:
      break;
  }
  return "このファイルか、そのフォルダーに書き込めません。";
}

const char* FolderFailureReason(FileError error) {
  switch (error) {
    case FileError::NotAFile:
      return "このフォルダーを作れません。同じ名前のファイルがあります。";
    case FileError::NoPermission:
      return "このフォルダーを作る権限がありません。";
    case FileError::DiskFull:
      return "ディスクの空き容量が足りません。";
    case FileError::NoHome:
      return SaveFailureReason(error);
    default:
      break;
  }
  return "このフォルダーを作れません。";
}

std::string SaveFailureMessage(const StoreResult& failure) {
  std::string text = "設定を保存できませんでした。\n\n";
  if (!failure.path.empty()) {
    text += failure.path;
    if (!failure.link.empty()) text += "\n（" + failure.link + " のリンク先）";
    text += "\n\n";
  }
  if (failure.at == StoreResult::At::Folder) return text + FolderFailureReason(failure.error);
  if (failure.error != FileError::TooLarge) return text + SaveFailureReason(failure.error);
  const std::string limit =
      "設定ファイルとして扱える大きさ（" + NumberText(static_cast<std::int64_t>(kLargestProfile)) + " バイトまで）";
  if (!failure.size) return text + "このファイルは、" + limit + "を超えています。";
  if (*failure.size <= kLargestProfile) return text + "保存すると、このファイルは" + limit + "を超えます。";
  return text + "このファイルは " + NumberText(static_cast<std::int64_t>(*failure.size)) + " バイトあり、" + limit +
         "を超えています。";
}

Nup::Nup(Runtime& runtime) : runtime_(runtime) {}

void Nup::Load() {
  owner_ = ConfigureOwner(runtime_.CommandText());
  const SettingsReader settings(runtime_);
  for (int n = 1; n <= 9; ++n) {
    const std::int16_t v = settings.Option(n);
    // A box knows only clear, checked and greyed.
    options_[static_cast<std::size_t>(n - 1)] = v >= 0 && v <= 2 ? v : 0;
  }
  top_ = settings.Position(kTop1);
  left_ = settings.Position(kLeft1);
}

TwipPoint Nup::OpeningPlace(TwipSize outer) {
  const TwipRect stored{static_cast<float>(left_), static_cast<float>(top_), outer.width, outer.height};
  const TwipPoint place = VisiblePlace(stored, runtime_.WorkAreas());
  // Only a moved place is taken over: the stored numbers stand until OK.
  if (!(place == TwipPoint{stored.left, stored.top})) Moved(place);
  return {static_cast<float>(left_), static_cast<float>(top_)};
}

int Nup::CheckValue(int element) const {
  const int n = OptionOf(element);
  return n ? Option(n) : 0;
}

int Nup::NextFocus(int from, bool backward) const {
  const std::vector<int> round = TabRound(Elements());
  if (round.empty()) return from;
  const auto at = std::find(round.begin(), round.end(), from);
  if (at != round.end()) {
    const std::ptrdiff_t i = at - round.begin();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(round.size());
    return round[static_cast<std::size_t>((i + (backward ? n - 1 : 1)) % n)];
  }
  // From a control outside the round (clicked into), the nearest stop after
  // it in the table, or before it going back; past the end, round again.
  std::optional<int> nearest;
  for (const int e : round) {
    const bool beyond = backward ? e < from : e > from;
    if (beyond && (!nearest || (backward ? e > *nearest : e < *nearest))) nearest = e;
  }
  if (nearest) return *nearest;
  return backward ? *std::max_element(round.begin(), round.end()) : *std::min_element(round.begin(), round.end());
}

void Nup::Moved(TwipPoint outer) {
  left_ = WholeTwips(outer.x);
  top_ = WholeTwips(outer.y);
}

void Nup::Click(int element) {
  if (const int n = OptionOf(element)) {
    ClickOption(n);
  } else if (element == OkButton) {
    Ok();
  } else if (element == CancelButton) {
    runtime_.EndProgram();
  }
}

void Nup::ClickOption(int n) {
  auto& box = options_[static_cast<std::size_t>(n - 1)];
  box = ClickedValue(box);
  if (n == 1) {
    // Hiding the clock forgets its place; showing it chooses none.
    if (box == 0) std::fill(options_.begin() + 1, options_.end(), std::int16_t{0});
    return;
  }
  // One place at a time; the clicked box keeps what the click made it.
  for (int other = 2; other <= 9; ++other) {
    if (other != n) options_[static_cast<std::size_t>(other - 1)] = 0;
  }
}

void Nup::Ok() {
  int placed = 0;
  for (int n = 2; n <= 9; ++n) placed += Option(n);
  if (Option(1) == 1 && placed == 0) options_[3 - 1] = 1;  // a shown clock scrolls along the middle row
  if (const StoreResult failure = Store(); failure.error != FileError::None) {
    // Unlike a silent failure, this leaves the user the choice: cancel, or
    // mend what the message names and press OK again.
    runtime_.ShowMessage(Title(), SaveFailureMessage(failure));
    return;
  }
  runtime_.EndProgram();
}

StoreResult Nup::Store() {
  SettingValues values{{&kTop1, NumberText(top_)}, {&kLeft1, NumberText(left_)}};
  for (int n = 1; n <= 9; ++n) values.emplace_back(&OptionKey(n), NumberText(Option(n)));
  return StoreSettings(runtime_, values);
}

void Nup::KeyDown(int element) {
  // The keyboard never stores: a key on OK leaves as Cancel does.
  if (element == OkButton) runtime_.EndProgram();
}

KeyEffect Nup::Key(DialogKey key, int focused) {
  using Kind = KeyEffect::Kind;
  KeyDown(focused);
  switch (key) {
    case DialogKey::Tab:
    case DialogKey::BackTab:
      return {Kind::Focus, NextFocus(focused, key == DialogKey::BackTab)};
    case DialogKey::Escape:
      Close();
      return {Kind::Close};
    case DialogKey::Enter:
      // Enter presses a focused button, as in other desktop dialogs.
      if (focused >= 0 && focused < static_cast<int>(Elements().size()) &&
          Elements()[static_cast<std::size_t>(focused)].kind == ElementKind::Button) {
        Click(focused);
        return {Kind::Click, focused};
      }
      return {};
    case DialogKey::Space:  // a box or a button presses itself on Space
    case DialogKey::Other:
      return {};
  }
  return {};
}

void Nup::Press(int element, TwipPoint outer) {
  // OK stores the place the dialog stands at when it is pressed.
  Moved(outer);
  Click(element);
}

void Nup::Close() { runtime_.EndProgram(); }

}  // namespace nupika
