/*
 * Draws a scene into a shared-memory buffer in two stages: Paint looks up the pet's picture at the
 * buffer's scale and has the paint plan list the operations for the asked rectangle, then Execute
 * carries them out in order. The pictures live in one table shared by every ScenePixels, while the
 * clock's drawn text is kept in the object. Execute relies on state left for it: the picture that
 * Paint chose last, and the text layer of the last RedrawText, which a later CopyText reads.
 */
#include "scene_pixels.h"

#include <algorithm>
#include <cstring>

#include "pictures.h"

namespace nupika::wayland {

namespace {

PicturesByScale<std::vector<std::uint32_t>>& Pictures() {
  static PicturesByScale<std::vector<std::uint32_t>> pictures(
      PictureFile, [](RgbPicture&& rgb) -> std::optional<std::vector<std::uint32_t>> {
        // Both factors are widened before the multiplication, so the product is not computed in
        // int.
        std::vector<std::uint32_t> words(static_cast<std::size_t>(rgb.width) * static_cast<std::size_t>(rgb.height));
        for (std::size_t i = 0; i < words.size(); ++i) {
          const std::uint8_t* p = &rgb.rgb[i * 3];
          // Bytes 0x12, 0x34, 0x56 become 0x123456, with kDrawnPixel's bits set on top.
          words[i] = kDrawnPixel | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
        return words;
      });
  return pictures;
}

}  // namespace

const XrgbPicture* PictureFor(Picture picture, const DeviceScale& scale) { return Pictures().Find(picture, scale); }

bool PrepareNextPetPicture(const DeviceScale& scale) { return Pictures().PrepareNextPetFrame(scale); }

static PixelRect PetPixels(const SaverScene& scene, const DeviceScale& scale, const XrgbPicture* image) {
  if (!image) return {};
  // Only the corner is converted from the scene's units; the size is the picture's own, so the
  // rectangle matches the pixels there are to copy.
  return {scale.ToPixels(scene.pet.left), scale.ToPixels(scene.pet.top), image->w, image->h};
}

PixelRect ScenePixels::PetRect(const SaverScene& scene, const DeviceScale& scale) const {
  return PetPixels(scene, scale, PictureFor(scene.pet_picture, scale));
}

PixelRect ScenePixels::ClockRect(const SaverScene& scene, const DeviceScale& scale) const {
  return scene.ClockShown() ? scale.ToPixels(scene.clock) : PixelRect{};
}

std::vector<PixelRect> ScenePixels::SceneRects(const SaverScene& scene, const DeviceScale& scale) const {
  std::vector<PixelRect> rects;
  for (const PixelRect& r : {PetRect(scene, scale), ClockRect(scene, scale)}) {
    if (!r.Empty()) rects.push_back(r);
  }
  return rects;
}

// The plan measures text through this object's clock_text_, so the callback holds `this`: a copied
// or moved object would leave it pointing at the old one.
ScenePixels::ScenePixels()
    : plan_([this](const std::string& text, const TextFont& font, int pixels) {
        return clock_text_.Ink(text, font, pixels);
      }) {}

void ScenePixels::Paint(ShmBuffer& buffer, const PixelRect& r, const SaverScene& scene, const DeviceScale& scale,
                        const PixelRect& output) {
  SaverLayout layout;
  layout.window = layout.stage = output;
  layout.scale = scale;
  // Must be set before Execute, which reads it for CopyPicture. Without a picture the plan is told
  // a size of 0 by 0.
  picture_ = PictureFor(scene.pet_picture, scale);
  const PaintScene s = picture_ ? PaintScene{scene, layout, output, picture_->w, picture_->h, picture_->ink}
                                : PaintScene{scene, layout, output, 0, 0, {}};
  const PixelRect area = buffer.Area();
  const XrgbRows rows{buffer.At(area.x, area.y), static_cast<std::size_t>(area.w), area};
  // A buffer is not shown while it is drawn: what the plan composes is
  // drawn in it straight.
  Execute(rows, plan_.Whole(s, Intersection(r, area)), scene, scale.PointsToPixels(scene.clock_font.points));
}

void ScenePixels::Execute(const XrgbRows& rows, const std::vector<PaintOp>& ops, const SaverScene& scene, int pixels) {
  // Copies row by row from an image from_w words wide. With from_w 10, from_x 2 and from_y 3, the
  // second row (y = 1) starts at word (3 + 1) * 10 + 2 = 42.
  const auto copy = [&rows](const PaintOp& op, const std::uint32_t* from, int from_w) {
    const PixelRect& r = op.to;
    for (int y = 0; y < r.h; ++y) {
      std::memcpy(rows.At(r.x, r.y + y), &from[static_cast<std::size_t>(op.from_y + y) * from_w + op.from_x],
                  static_cast<std::size_t>(r.w) * 4);
    }
  };
  for (const PaintOp& op : ops) {
    const PixelRect& r = op.to;
    switch (op.kind) {
      case PaintOp::Kind::Fill:
        for (int y = r.y; y < r.y + r.h; ++y) std::memset(rows.At(r.x, y), 0, static_cast<std::size_t>(r.w) * 4);
        break;
      case PaintOp::Kind::CopyPicture:
        copy(op, picture_->native.data(), picture_->w);
        break;
      case PaintOp::Kind::CopyText:
        copy(op, text_.data(), text_w_);
        break;
      // Draws into text_ and leaves the buffer alone. The layer is exactly as large as the
      // operation's rectangle, and text_w_ becomes the row length CopyText steps by. The colour is
      // dereferenced here and in ComposeText, so a plan may hold these operations only for a scene
      // that has one.
      case PaintOp::Kind::RedrawText: {
        text_w_ = r.w;
        text_h_ = r.h;
        text_.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
        const PixelRect layer{0, 0, r.w, r.h};
        clock_text_.Draw(XrgbRows{text_.data(), static_cast<std::size_t>(r.w), layer}, layer, 1, 1, scene.clock_text,
                         scene.clock_font, pixels, *scene.clock_colour);
        break;
      }
      case PaintOp::Kind::ComposeText:
        clock_text_.Draw(rows, r, op.from_x, op.from_y, scene.clock_text, scene.clock_font, pixels,
                         *scene.clock_colour);
        break;
      case PaintOp::Kind::BeginCompose:
      case PaintOp::Kind::EndCompose:
        break;
    }
  }
}

TwipRect ScenePixels::TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale) {
  return ClockInk(clock_text_.Ink(text, font, scale.PointsToPixels(font.points)), scale);
}

}  // namespace nupika::wayland
