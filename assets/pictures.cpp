/*
 * Finds a picture's bytes in one flat table, where each set's pictures lie together in enum order.
 */
#include "pictures.h"

#include "picture_sets.h"

struct EmbeddedBytes {
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedBytes kNupikaPictures[];

namespace nupika {

std::span<const unsigned char> PictureFile(int set, Picture picture) {
  // Icon must stay the last enumerator, since it sets the stride.
  constexpr int kPerSet = static_cast<int>(Picture::Icon) + 1;
  const int i = static_cast<int>(picture);
  if (i < 0 || i >= kPerSet || set < 0 || set >= kPictureSetCount) return {};
  const EmbeddedBytes& file = kNupikaPictures[set * kPerSet + i];
  return {file.data, file.size};
}

}  // namespace nupika
