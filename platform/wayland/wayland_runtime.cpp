/*
 * Stands in front of another Runtime: what depends on the Wayland surfaces (stage size, scale,
 * text ink, pointer, running the saver form) is answered by SaverSurfaces, and nearly all else is
 * passed to the base runtime unchanged. SaverRuntime opens the display, builds the wrapper around
 * it and hands it out only once Usable() agrees, so a caller never holds one that cannot show the
 * saver.
 */
#include "wayland_runtime.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>

#include "instance_lock.h"
#include "pointer_counter.h"
#include "saver_surfaces.h"
#include "scene_pixels.h"

namespace nupika::wayland {

namespace {

class WaylandRuntime final : public Runtime {
 public:
  WaylandRuntime(Runtime& base, wl_display* display, std::string display_name)
      : base_(base), saver_(display), display_name_(std::move(display_name)) {}

  bool Usable() const { return saver_.Usable(); }

  // Asked once the compositor has answered: its lock file is made now.
  bool PreviousInstance() override { return lock_.SecondCopy(display_name_, posix::InstanceLock::Make::IfMissing); }
  std::string CommandText() override { return base_.CommandText(); }
  std::string ProgramFolder() override { return base_.ProgramFolder(); }
  char PathSeparator() const override { return base_.PathSeparator(); }
  bool PrintUsage(const std::string& text) override { return base_.PrintUsage(text); }
  void PrintError(const std::string& text) override { base_.PrintError(text); }
  TextCoverage Coverage(const std::string& text) override { return base_.Coverage(text); }
  SaverHostFacts SaverHost() override { return base_.SaverHost(); }
  // Stage size and DisplayScale both come from saver_, so a layout made from the two rests on the
  // same surfaces; WorkAreas still comes from the base.
  TwipSize StageMetrics() override { return saver_.StageTwips(); }
  std::vector<TwipRect> WorkAreas() override { return base_.WorkAreas(); }
  DeviceScale DisplayScale() override { return saver_.Scale(); }
  std::string TimeOfDay() override { return base_.TimeOfDay(); }
  std::optional<TwipRect> TextInk(const std::string& text, const TextFont& font) override {
    return saver_.TextInk(text, font);
  }
  // The caller gets the counter back, while the surfaces are told only whether the pointer is now
  // visible, so repeated calls are settled in pointer_ and not there.
  int ShowCursor(bool show) override {
    const int counter = pointer_.Change(show);
    saver_.SetCursorVisible(pointer_.Visible());
    return counter;
  }
  TwipSize PictureSize(Picture picture) override {
    const DeviceScale scale = saver_.Scale();
    // The picture is picked for the current scale and its pixel size is turned into twips by that
    // same scale; taking the two from different scales would give a wrong size. With no picture
    // the size is zero.
    const XrgbPicture* image = PictureFor(picture, scale);
    return image ? scale.ToTwips(image->w, image->h) : TwipSize{};
  }
  std::unique_ptr<FileSystem> Files() override { return base_.Files(); }
  std::optional<UserConfigFacts> UserConfig() override { return base_.UserConfig(); }
  std::optional<PathFacts> LookAtPath(const std::string& path) override { return base_.LookAtPath(path); }
  bool PathExists(const std::string& path) override { return base_.PathExists(path); }
  FileError MakeFolders(const std::string& folder) override { return base_.MakeFolders(folder); }
  // The compositor takes the surfaces down and gives the pointer back.
  [[noreturn]] void EndProgram() override { std::_Exit(0); }
  void EndProgramWithStatus(int status) override {
    // _Exit neither flushes stdio nor runs destructors, so text still buffered for stdout would be
    // lost without this.
    std::fflush(stdout);
    std::_Exit(status);
  }
  // The form's type picks the overload: a saver form runs on the Wayland surfaces, a dialog in the
  // base runtime.
  void ShowModal(SaverForm& form) override { saver_.Run(form); }
  void ShowModal(DialogForm& form) override { base_.ShowModal(form); }
  void ShowMessage(const std::string& title, const std::string& text) override { base_.ShowMessage(title, text); }
  void ShowHosted(SaverForm& form, const HostWindow& window) override { base_.ShowHosted(form, window); }

 private:
  // Not owned: the base has to outlive this runtime, which calls it throughout.
  Runtime& base_;
  SaverSurfaces saver_;
  PointerCounter pointer_;
  std::string display_name_;
  // A member, so that it lasts as long as the runtime and not just for the PreviousInstance call.
  posix::InstanceLock lock_;
};

}  // namespace

std::unique_ptr<Runtime> SaverRuntime(Runtime& base, std::string display_name) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  // The display passes to the runtime here, which is why neither return below disconnects it.
  auto runtime = std::make_unique<WaylandRuntime>(base, display, std::move(display_name));
  // Silent, or lacking what the saver needs: it disconnects, and X11 it is.
  if (!runtime->Usable()) return nullptr;
  return runtime;
}

}  // namespace nupika::wayland
