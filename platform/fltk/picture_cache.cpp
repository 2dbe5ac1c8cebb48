#include "picture_cache.h"

#include <FL/fl_draw.H>

#include <memory>
#include <vector>

#include "pictures.h"

namespace nupika::fltk {

namespace {

PicturesByScale<Fl_Offscreen>& Pixmaps() {
  static PicturesByScale<Fl_Offscreen> pixmaps(
      PictureFile,
      // Decoded, sent to the server and let go: at 3x the twelve frames
      // would be more than 3 MB of the program's memory.
      [](RgbPicture&& pixels) -> std::optional<Fl_Offscreen> {
        fl_open_display();
        const Fl_Offscreen pixmap = fl_create_offscreen(pixels.width, pixels.height);
        if (!pixmap) return std::nullopt;
        fl_begin_offscreen(pixmap);
        fl_draw_image(pixels.rgb.data(), 0, 0, pixels.width, pixels.height, 3);
        fl_end_offscreen();
        return pixmap;
      },
      [](Fl_Offscreen& pixmap) {
        if (fl_display) fl_delete_offscreen(pixmap);
      });
  return pixmaps;
}

// An image points into pixels it does not own: both are kept together.
struct KeptImage {
  std::vector<std::uint8_t> rgb;
  std::unique_ptr<Fl_RGB_Image> image;
};

}  // namespace

const ServerPicture* PictureFor(Picture picture, const DeviceScale& scale) { return Pixmaps().Find(picture, scale); }

bool PrepareNextPetPicture(const DeviceScale& scale) { return Pixmaps().PrepareNextPetFrame(scale); }

const Fl_RGB_Image* PictureImage(Picture picture, const DeviceScale& scale) {
  static PicturesByScale<KeptImage> images(PictureFile, [](RgbPicture&& pixels) -> std::optional<KeptImage> {
    KeptImage kept{std::move(pixels.rgb), nullptr};
    kept.image = std::make_unique<Fl_RGB_Image>(kept.rgb.data(), pixels.width, pixels.height, 3);
    return kept;
  });
  const auto* shown = images.Find(picture, scale);
  return shown ? shown->native.image.get() : nullptr;
}

}  // namespace nupika::fltk
