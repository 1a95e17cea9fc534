/*
 * Keeps held ranges merged in a map ordered by begin, so both methods need to look back at just
 * one earlier range.
 */
#include "archive/ByteRanges.h"

#include <algorithm>
#include <iterator>

namespace pellorin {

std::vector<ByteRange> ByteRanges::Missing(ByteRange range) const {
  std::vector<ByteRange> missing;
  std::uint64_t at = range.begin;
  // The first held range that may reach into range is the last one starting at or before it.
  auto it = ranges_.upper_bound(at);
  if (it != ranges_.begin()) --it;
  // With [0, 10) and [20, 30) held, asking for [5, 25) moves at to 10, reports [10, 20), then
  // moves at to 30 and ends.
  for (; it != ranges_.end() && at < range.end && it->first < range.end; ++it) {
    if (it->second <= at) continue;
    if (it->first > at) missing.push_back({at, it->first});
    at = it->second;
  }
  if (at < range.end) missing.push_back({at, range.end});
  return missing;
}

void ByteRanges::Add(ByteRange range) {
  if (range.begin >= range.end) return;
  auto it = ranges_.upper_bound(range.begin);
  if (it != ranges_.begin() && std::prev(it)->second >= range.begin) --it;
  // Touching counts as overlap: adding [10, 20) to [0, 10) and [20, 30) leaves the single range
  // [0, 30).
  while (it != ranges_.end() && it->first <= range.end) {
    range.begin = std::min(range.begin, it->first);
    range.end = std::max(range.end, it->second);
    it = ranges_.erase(it);
  }
  ranges_.emplace(range.begin, range.end);
}

}  // namespace pellorin
