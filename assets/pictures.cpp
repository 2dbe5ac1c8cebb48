#include "pictures.h"

struct EmbeddedBytes {
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedBytes kNupikaPictures[];

namespace nupika {

std::span<const unsigned char> PictureFile(Picture picture) {
  const int i = static_cast<int>(picture);
  if (i < 0 || i > static_cast<int>(Picture::Icon)) return {};
  return {kNupikaPictures[i].data, kNupikaPictures[i].size};
}

}  // namespace nupika
