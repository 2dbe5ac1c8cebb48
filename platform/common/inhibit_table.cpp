#include "inhibit_table.h"

#include <algorithm>

namespace nupika::idle {

std::optional<std::uint32_t> InhibitTable::Inhibit(const std::string& owner) {
  if (HeldBy(owner) >= kMostPerOwner) return std::nullopt;
  // The next cookie after the last one handed out, past 0 and past held ones
  // (there are far fewer held than cookies, so this ends).
  std::uint32_t cookie = last_cookie_;
  do {
    ++cookie;
  } while (cookie == 0 || held_.contains(cookie));
  last_cookie_ = cookie;
  held_.emplace(cookie, owner);
  return cookie;
}

InhibitTable::Release InhibitTable::UnInhibit(const std::string& owner, std::uint32_t cookie) {
  const auto it = held_.find(cookie);
  if (it == held_.end()) return Release::kNotHeld;
  if (it->second != owner) return Release::kNotYours;
  held_.erase(it);
  return Release::kReleased;
}

std::size_t InhibitTable::OwnerLeft(const std::string& owner) {
  return std::erase_if(held_, [&owner](const auto& entry) { return entry.second == owner; });
}

std::size_t InhibitTable::HeldBy(const std::string& owner) const {
  return static_cast<std::size_t>(
      std::count_if(held_.begin(), held_.end(), [&owner](const auto& entry) { return entry.second == owner; }));
}

}  // namespace nupika::idle
