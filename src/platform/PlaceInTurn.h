#pragma once
// Placing staged copies one after another in their order: Host::PlaceStaged of a host that
// places no two at once, and of copies whose steps a wrapping host takes.
#include <span>
#include <vector>

#include "platform/Host.h"

namespace pellorin {

// Each copy's Place, in turn; tells which were placed.
std::vector<bool> PlaceInTurn(std::span<StagedCopy* const> copies);

}  // namespace pellorin
