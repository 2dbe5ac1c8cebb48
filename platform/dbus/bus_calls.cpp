/*
 * Builds match rules and ties each Handler's life to its sd-bus slot. The Handler sits on the heap
 * as the slot's userdata: RunHandler calls it for each message, and DeleteHandler frees it when
 * the slot goes.
 */
#include "bus_calls.h"

namespace nupika::dbus {

int RunHandler(sd_bus_message* m, void* userdata, sd_bus_error*) {
  (*static_cast<Handler*>(userdata))(m);
  // Zero lets sd-bus pass the message on to other matches that fit it.
  return 0;
}
void DeleteHandler(void* userdata) { delete static_cast<Handler*>(userdata); }

// NameOwnerChanged(name, old owner, new owner): whether the name has an owner now.
std::optional<bool> OwnerNow(sd_bus_message* m) {
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) return std::nullopt;
  // An empty new owner means the name was given up; an unreadable message gives nothing instead,
  // so it is not taken for a departure.
  return new_owner && *new_owner;
}

std::string NameOwnerChangedRule(std::string_view name) {
  // The arg0 term limits the signals to this one name.
  return "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
         "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
         std::string(name) + "'";
}

std::string SignalRule(const char* sender, const char* path, const char* interface, const char* member) {
  return std::string("type='signal',sender='") + sender + "',path='" + path + "',interface='" + interface +
         "',member='" + member + "'";
}

sd_bus_slot* BusCalls::Match(const std::string& rule, Handler handler) {
  auto* userdata = new Handler(std::move(handler));
  sd_bus_slot* slot = nullptr;
  if (sd_bus_add_match_async(bus, &slot, rule.c_str(), RunHandler, nullptr, userdata) < 0) {
    delete userdata;
    return nullptr;
  }
  // Set only once the match exists: before that, the failure path above deletes the Handler
  // itself, so it is freed once either way.
  sd_bus_slot_set_destroy_callback(slot, DeleteHandler);
  return slot;
}

void BusCalls::KeepMatch(const std::string& rule, Handler handler) {
  if (sd_bus_slot* slot = Match(rule, std::move(handler))) slots.push_back(slot);
}

void BusCalls::AskHasOwner(const std::string& name, Handler handler, bool first) {
  // Only Ask counts the question in unanswered, so later ones do not hold up Settle.
  if (first) Ask(kBusName, kBusPath, kBusName, "NameHasOwner", std::move(handler), "s", name.c_str());
  else Call(kBusName, kBusPath, kBusName, "NameHasOwner", std::move(handler), "s", name.c_str());
}

}  // namespace nupika::dbus
