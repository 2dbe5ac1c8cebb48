// The outputs (monitors) a compositor reports one by one, and the surface
// the saver keeps on each. Every output is covered by a black surface of its
// own; the pet and the clock play on one of them, the stage.
//
// The stage is the output the pointer is on, when the compositor has said
// so, else the first one reported. Once chosen it stays: the pet does not
// jump between outputs as the pointer crosses them. Only when its output
// goes is a stage chosen anew, among those left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nupika {

// An output's id: the compositor's name for it in its registry.
using OutputId = std::uint32_t;

// The stage among `outputs` (in the order reported): the pointer's output
// when it is one of them, else the first; nothing when there are none.
std::optional<OutputId> ChooseStage(const std::vector<OutputId>& outputs, std::optional<OutputId> pointer);

// Outputs in the order reported, each with its surface (a backend's), and
// the stage among them.
template <class Surface>
class OutputTable {
 public:
  struct Entry {
    OutputId id;
    std::unique_ptr<Surface> surface;
  };

  // A new output, with the surface made for it; an id already present keeps
  // its surface. The first output becomes the stage.
  Surface& Add(OutputId id, std::unique_ptr<Surface> surface) {
    if (Surface* known = Find(id)) return *known;
    entries_.push_back({id, std::move(surface)});
    if (!stage_) stage_ = ChooseStage(Ids(), pointer_);
    return *entries_.back().surface;
  }

  // The output went: its surface goes with it. True when it was the stage,
  // which is then chosen anew (possibly none).
  bool Remove(OutputId id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    if (pointer_ == id) pointer_.reset();
    if (stage_ != id) return false;
    stage_ = ChooseStage(Ids(), pointer_);
    return true;
  }

  // Every output and its surface gone at once.
  void Clear() {
    entries_.clear();
    stage_.reset();
    pointer_.reset();
  }

  // The pointer is now over this output's surface.
  void PointerOn(OutputId id) {
    if (Find(id)) pointer_ = id;
  }

  Surface* Find(OutputId id) const {
    for (const Entry& e : entries_) {
      if (e.id == id) return e.surface.get();
    }
    return nullptr;
  }
  std::optional<OutputId> Stage() const { return stage_; }
  Surface* StageSurface() const { return stage_ ? Find(*stage_) : nullptr; }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<OutputId> Ids() const {
    std::vector<OutputId> ids;
    for (const Entry& e : entries_) ids.push_back(e.id);
    return ids;
  }

  std::vector<Entry> entries_;
  std::optional<OutputId> stage_;
  std::optional<OutputId> pointer_;
};

}  // namespace nupika
