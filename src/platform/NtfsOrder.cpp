#include "platform/NtfsOrder.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/Utf16.h"

namespace pellorin {

namespace {

// Code points first to last, every stride-th of them, map to themselves plus delta.
struct UpperRun {
  std::uint16_t first, last;
  std::uint8_t stride;
  std::int32_t delta;
};

constexpr UpperRun kUpperRuns[] = {
#include "platform/UnicodeUpperTable.inc"
};

}  // namespace

char16_t UpperUnit(char16_t unit) {
  // The last run that starts at or before the unit.
  const auto after = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), unit,
                                      [](char16_t u, const UpperRun& run) { return u < run.first; });
  if (after == std::begin(kUpperRuns)) return unit;
  const UpperRun& run = *std::prev(after);
  if (unit > run.last || (unit - run.first) % run.stride != 0) return unit;
  return static_cast<char16_t>(unit + run.delta);
}

std::u16string NtfsSortKey(std::string_view name) {
  std::u16string key = Utf8ToUtf16(name);
  for (char16_t& unit : key) unit = UpperUnit(unit);
  return key;
}

}  // namespace pellorin
