/*
 * Checks the pointer's id against the list, so a stale one falls back to the first output.
 */
#include "output_table.h"

namespace nupika {

std::optional<OutputId> ChooseStage(const std::vector<OutputId>& outputs, std::optional<OutputId> pointer) {
  if (pointer && std::find(outputs.begin(), outputs.end(), *pointer) != outputs.end()) return pointer;
  if (outputs.empty()) return std::nullopt;
  return outputs.front();
}

}  // namespace nupika
