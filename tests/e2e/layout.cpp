// Prints, from the program's own tables, what the end-to-end tests look
// for on the screen:
//   layout dialog [DPI]  ->  "client W H", then "NAME x y w h" per control in
//                            table order (pixels within the client area at
//                            DPI, 96 by default, mapped as the backends map)
//   layout title         ->  the dialog's title
//   layout frames        ->  the pet's frame files, frame 0 first, one a line
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device_scale.h"
#include "fake_runtime.h"
#include "nup.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "frames") == 0 && argc == 2) {
    // The build's list, as the program's pictures are embedded from it.
    std::printf("%s", NUPIKA_FRAME_FILES);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "title") == 0) {
    nupika::testing::FakeRuntime runtime;
    std::printf("%s\n", nupika::Nup(runtime).Title());
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "dialog") == 0 && argc <= 3) {
    const nupika::DeviceScale scale(argc == 3 ? std::atoi(argv[2]) : 0);
    nupika::testing::FakeRuntime runtime;
    const nupika::Nup nup(runtime);
    std::printf("client %d %d\n", scale.ToPixels(nup.ClientSize().width), scale.ToPixels(nup.ClientSize().height));
    const auto& elements = nup.Elements();
    for (int i = 0; i < static_cast<int>(elements.size()); ++i) {
      const nupika::PixelRect r = scale.ToPixels(nupika::ClientRect(elements, i));
      std::printf("%s %d %d %d %d\n", elements[static_cast<std::size_t>(i)].name, r.x, r.y, r.w, r.h);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: layout dialog [DPI] | layout title | layout frames\n");
  return 2;
}
