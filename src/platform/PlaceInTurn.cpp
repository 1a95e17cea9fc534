/*
 * Places the copies one by one; one that fails does not stop those after it.
 */
#include "platform/PlaceInTurn.h"

namespace pellorin {

std::vector<bool> PlaceInTurn(std::span<StagedCopy* const> copies) {
  std::vector<bool> placed;
  placed.reserve(copies.size());
  for (StagedCopy* copy : copies) placed.push_back(copy->Place());
  return placed;
}

}  // namespace pellorin
