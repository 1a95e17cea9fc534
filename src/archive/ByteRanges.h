#pragma once
// A set of byte ranges [begin, end) of a file: which parts a journal has saved.
#include <cstdint>
#include <map>
#include <vector>

namespace pellorin {

struct ByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;  // one past the last byte
  bool operator==(const ByteRange&) const = default;
};

class ByteRanges {
public:
  // The parts of range that the set does not hold, in rising order.
  std::vector<ByteRange> Missing(ByteRange range) const;
  // Adds range, merging it with the ranges it overlaps or touches.
  void Add(ByteRange range);

private:
  std::map<std::uint64_t, std::uint64_t> ranges_;  // begin -> end; disjoint and not touching
};

}  // namespace pellorin
