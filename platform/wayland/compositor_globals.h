// The compositor's globals the saver binds from its registry: what surfaces,
// buffers, shells and scales are made with. Outputs and the seat are only
// announced here; their objects are the ones that listen to them.
#pragma once

#include <cstdint>

struct wl_display;
struct wl_registry;
struct wl_registry_listener;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_subcompositor;
struct xdg_wm_base;
struct xdg_wm_base_listener;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace nupika::wayland {

// What the registry announces beyond the globals kept here.
class GlobalsEvents {
 public:
  virtual void OutputAnnounced(std::uint32_t name, std::uint32_t version) = 0;
  // A global went; an output's name, perhaps.
  virtual void GlobalWithdrawn(std::uint32_t name) = 0;
  // The first seat, bound; the receiver takes it over.
  virtual void SeatAnnounced(wl_seat* seat) = 0;
  // xdg-output is offered: outputs may now ask their place in the desktop.
  virtual void PlacesOffered() = 0;

 protected:
  ~GlobalsEvents() = default;
};

class CompositorGlobals {
 public:
  explicit CompositorGlobals(GlobalsEvents& events) : events_(events) {}
  // The proxies are only let go (the connection closes anyway, and not every
  // version bound has a request to destroy them).
  ~CompositorGlobals();
  CompositorGlobals(const CompositorGlobals&) = delete;
  CompositorGlobals& operator=(const CompositorGlobals&) = delete;

  // Asks the display for its registry; the globals arrive as it dispatches.
  void Listen(wl_display* display);

  // Shared memory buffers and a shell to cover an output with.
  bool CanCover() const { return compositor_ && shm_ && (layer_shell_ || wm_base_); }

  wl_output* BindOutput(std::uint32_t name, std::uint32_t version) const;

  // Null where the compositor lacks the global.
  wl_compositor* Compositor() const { return compositor_; }
  std::uint32_t CompositorVersion() const { return compositor_version_; }
  wl_shm* Shm() const { return shm_; }
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  xdg_wm_base* WmBase() const { return wm_base_; }
  zwlr_layer_shell_v1* LayerShell() const { return layer_shell_; }
  zxdg_output_manager_v1* XdgOutputManager() const { return xdg_output_manager_; }
  wp_viewporter* Viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* FractionalManager() const { return fractional_manager_; }

 private:
  static const wl_registry_listener kRegistry;
  static const xdg_wm_base_listener kWmBase;

  void Global(std::uint32_t name, const char* interface, std::uint32_t version);

  GlobalsEvents& events_;
  wl_registry* registry_ = nullptr;
  bool seat_announced_ = false;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositor_version_ = 0;
  wl_shm* shm_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zwlr_layer_shell_v1* layer_shell_ = nullptr;
  zxdg_output_manager_v1* xdg_output_manager_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
};

}  // namespace nupika::wayland
