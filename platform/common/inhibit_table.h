// The inhibits applications hold through the desktop's screen-saver
// interface (a video player, a browser playing a video): while any is held,
// the saver does not start. Each inhibit has a cookie, handed to the client
// that asked, and an owner, the client's unique name on the bus; it ends when
// its owner releases it or leaves the bus. No toolkit or bus library here:
// the bus side only translates calls and name changes into these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nupika::idle {

class InhibitTable {
 public:
  // How many inhibits one client may hold at once: beyond it a client is
  // refused, so that a faulty one cannot grow the table without bound.
  static constexpr std::size_t kMostPerOwner = 64;

  // Cookies are counted on from `last_cookie` (a fresh table: from 0).
  explicit InhibitTable(std::uint32_t last_cookie = 0) : last_cookie_(last_cookie) {}

  // A new inhibit for `owner`: its cookie, never 0 and never that of a
  // held inhibit; a cookie released lately is not handed out again before
  // the other four thousand million have been. Nothing when the owner
  // already holds kMostPerOwner.
  std::optional<std::uint32_t> Inhibit(const std::string& owner);

  enum class Release {
    kReleased,
    kNotHeld,   // no such inhibit (released before, or never made): nothing changes
    kNotYours,  // another client's inhibit: it stays
  };
  Release UnInhibit(const std::string& owner, std::uint32_t cookie);

  // The owner has left the bus: every inhibit it held ends. Returns how many.
  std::size_t OwnerLeft(const std::string& owner);

  // Every inhibit ends: the bus the clients reached us through is gone.
  void Clear() { held_.clear(); }

  bool Inhibited() const { return !held_.empty(); }
  std::size_t HeldBy(const std::string& owner) const;

 private:
  std::map<std::uint32_t, std::string> held_;  // cookie -> owner
  std::uint32_t last_cookie_;
};

// Whether the session's idle is held back: by an inhibit of the table (held
// with us, whether or not we still own the interface's name), or by a
// desktop's own inhibited flag (GNOME's session manager, KDE's power
// manager), which carries the inhibits its shell took in our place.
inline bool IdleInhibited(const InhibitTable& table, bool desktop_inhibits_idle) {
  return table.Inhibited() || desktop_inhibits_idle;
}

}  // namespace nupika::idle
