/*
 * Runs a search from FindFirst to the last FindNext and gathers names and attributes in the order
 * found, so that a test can compare the whole result with one list. A search that finds nothing
 * gives an empty list.
 */
#pragma once
// A whole directory search as a list, for the directory search tests.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/FindFile.h"

namespace pellorin::test {

struct Found {
  std::string name;
  std::uint32_t attr;
  bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Found& f) { return os << f.name << ":" << f.attr; }

inline std::vector<Found> Search(const std::string& pattern, std::uint32_t mask) {
  std::vector<Found> found;
  TSearchRec rec;
  if (FindFirst(pattern, mask, rec) == 0) {
    do found.push_back({rec.Name, rec.Attr});
    while (FindNext(rec) == 0);
  }
  // Reached after a failed FindFirst too.
  FindClose(rec);
  return found;
}

inline std::vector<std::string> Names(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(f.name);
  return names;
}

}  // namespace pellorin::test
