/*
 * Binds the compositor's globals, each at the lower of the version offered and the highest one
 * used here. Listen asks for the registry; the announcements come later, as the display is
 * dispatched, through kRegistry into Global, which keeps the proxy or hands outputs, the first
 * seat and the news of xdg-output to the GlobalsEvents receiver. CanCover and the getters
 * therefore tell nothing until a dispatch has followed Listen.
 */
#include "compositor_globals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace nupika::wayland {

const wl_registry_listener CompositorGlobals::kRegistry = {
    [](void* d, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
      static_cast<CompositorGlobals*>(d)->Global(name, interface, version);
    },
    [](void* d, wl_registry*, std::uint32_t name) {
      // A withdrawal carries the number alone, not the kind of global, and the numbers of those
      // bound here are not kept: the receiver must look it up among its own.
      static_cast<CompositorGlobals*>(d)->events_.GlobalWithdrawn(name);
    },
};

// A compositor may take a client that leaves its pings unanswered for hung, so the pong goes out
// with the same serial.
const xdg_wm_base_listener CompositorGlobals::kWmBase = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

CompositorGlobals::~CompositorGlobals() {
  for (void* proxy :
       {static_cast<void*>(shm_), static_cast<void*>(subcompositor_), static_cast<void*>(compositor_),
        static_cast<void*>(wm_base_), static_cast<void*>(layer_shell_), static_cast<void*>(xdg_output_manager_),
        static_cast<void*>(viewporter_), static_cast<void*>(fractional_manager_), static_cast<void*>(registry_)}) {
    if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
  }
}

void CompositorGlobals::Listen(wl_display* display) {
  registry_ = wl_display_get_registry(display);
  wl_registry_add_listener(registry_, &kRegistry, this);
}

wl_output* CompositorGlobals::BindOutput(std::uint32_t name, std::uint32_t version) const {
  // Offered 4, it binds 3; offered 2, it binds 2. Version 3 brought the release request, which
  // ~OutputSurface looks for.
  return static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 3u)));
}

void CompositorGlobals::Global(std::uint32_t name, const char* interface, std::uint32_t version) {
  const auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
  const auto bind = [&](const wl_interface& i, std::uint32_t most) {
    return wl_registry_bind(registry_, name, &i, std::min(version, most));
  };
  if (is(wl_compositor_interface)) {
    compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    // Surfaces inherit this version, so it tells which of their requests may be sent.
    compositor_version_ = std::min(version, 4u);
  } else if (is(wl_shm_interface)) {
    shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (is(wl_subcompositor_interface)) {
    subcompositor_ = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
  } else if (is(wl_seat_interface) && !seat_announced_) {
    seat_announced_ = true;
    events_.SeatAnnounced(static_cast<wl_seat*>(bind(wl_seat_interface, 5)));
  } else if (is(wl_output_interface)) {
    events_.OutputAnnounced(name, version);
  } else if (is(zwlr_layer_shell_v1_interface)) {
    layer_shell_ = static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, 4));
  } else if (is(xdg_wm_base_interface)) {
    wm_base_ = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(wm_base_, &kWmBase, this);
  } else if (is(zxdg_output_manager_v1_interface)) {
    xdg_output_manager_ = static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, 1));
    // The registry promises no order: outputs announced before the manager could not ask their
    // place yet, hence the call.
    events_.PlacesOffered();
  } else if (is(wp_viewporter_interface)) {
    viewporter_ = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
  } else if (is(wp_fractional_scale_manager_v1_interface)) {
    fractional_manager_ =
        static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
  }
}

}  // namespace nupika::wayland
