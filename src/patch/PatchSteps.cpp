/*
 * Sorts entry indices by minor and cuts the sorted list into one run for each step. The steps hold
 * spans into order_, so it must not change once they are built.
 */
#include "PatchSteps.h"

#include <algorithm>
#include <numeric>

namespace pellorin {

PatchPlan::PatchPlan(std::span<const PatchEntry> entries, std::uint32_t archiveMinor, std::uint32_t packageMinor)
    : order_(entries.size()) {
  std::iota(order_.begin(), order_.end(), 0u);
  auto minorOf = [&](std::uint32_t index) { return entries[index].versionMinor; };
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::uint32_t left, std::uint32_t right) { return minorOf(left) < minorOf(right); });

  const std::uint32_t largest = order_.empty() ? 0 : minorOf(order_.back());
  // Skips entries at or below the archive's minor.
  auto position = std::upper_bound(order_.begin(), order_.end(), archiveMinor,
                                   [&](std::uint32_t minor, std::uint32_t index) { return minor < minorOf(index); });
  for (std::uint32_t current = archiveMinor; current < packageMinor;) {
    std::uint32_t next = packageMinor;
    if (position != order_.end() && minorOf(*position) < packageMinor) next = minorOf(*position);
    // From archive minor 1 to package 5, entries of minors 2, 2, 4 give steps 2 and 4, then stop
    // here; with a further entry of minor 7, step 5 follows, empty.
    if (largest == current) break;
    const auto end = std::find_if(position, order_.end(), [&](std::uint32_t index) { return minorOf(index) != next; });
    steps_.push_back({next, std::span<const std::uint32_t>(order_.data() + (position - order_.begin()),
                                                           static_cast<std::size_t>(end - position))});
    position = end;
    current = next;
  }
}

}  // namespace pellorin
