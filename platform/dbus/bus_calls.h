// Matches and calls on the session bus through sd-bus, all asynchronous,
// each handler kept with its slot and freed with it.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nupika::dbus {

inline constexpr const char* kBusName = "org.freedesktop.DBus";
inline constexpr const char* kBusPath = "/org/freedesktop/DBus";

using Handler = std::function<void(sd_bus_message*)>;

// sd-bus's callback and its destroy callback for a Handler as userdata.
int RunHandler(sd_bus_message* m, void* userdata, sd_bus_error*);
void DeleteHandler(void* userdata);

// A reply's one value, or nothing for an error reply (a timeout included).
template <typename T>
std::optional<T> Answer(sd_bus_message* reply, const char* type) {
  T value{};
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, type, &value) < 0)
    return std::nullopt;
  return value;
}

// NameOwnerChanged(name, old owner, new owner): whether the name has an owner now.
std::optional<bool> OwnerNow(sd_bus_message* m);

// The match rules for a name's change of owner and for a signal.
std::string NameOwnerChangedRule(std::string_view name);
std::string SignalRule(const char* sender, const char* path, const char* interface, const char* member);

class BusCalls {
 public:
  explicit BusCalls(sd_bus* b) : bus(b) {}

  // A match whose signals go to `handler`, for as long as the slot is held.
  sd_bus_slot* Match(const std::string& rule, Handler handler);
  // The same, held for the connection's life.
  void KeepMatch(const std::string& rule, Handler handler);
  // The answer goes to `handler`, an error reply (a timeout too) included.
  // No call starts a service that is not running: an absent session manager
  // or idle monitor is an answer, not something to launch.
  template <typename... Args>
  bool Call(const char* destination, const char* path, const char* interface, const char* member, Handler handler,
            const char* types, Args... args) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, destination, path, interface, member) < 0) return false;
    const bool built = sd_bus_message_set_auto_start(call, 0) >= 0 &&
                       (types[0] == '\0' || sd_bus_message_append(call, types, args...) >= 0);
    auto* userdata = new Handler(std::move(handler));
    sd_bus_slot* slot = nullptr;
    const bool sent = built && sd_bus_call_async(bus, &slot, call, RunHandler, userdata, 0) >= 0;
    sd_bus_message_unref(call);
    if (!sent) {
      delete userdata;
      return false;
    }
    sd_bus_slot_set_destroy_callback(slot, DeleteHandler);
    // Floating, the bus holds the slot until the answer: ours is let go.
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    return true;
  }
  // A first question, whose answer Settle waits for.
  template <typename... Args>
  void Ask(const char* destination, const char* path, const char* interface, const char* member, Handler handler,
           const char* types, Args... args) {
    if (Call(
            destination, path, interface, member,
            [this, handler = std::move(handler)](sd_bus_message* m) {
              --unanswered;
              handler(m);
            },
            types, args...))
      ++unanswered;
  }
  // Whether `name` has an owner; a first question where `first`.
  void AskHasOwner(const std::string& name, Handler handler, bool first);

  sd_bus* bus;
  std::vector<sd_bus_slot*> slots;  // matches and objects, for the connection's life
  int unanswered = 0;               // first questions not yet answered (Settle)
};

}  // namespace nupika::dbus
