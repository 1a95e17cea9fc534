#pragma once
// Which patch steps an application visits, and which entries each one writes.
//
// The application runs passes from the archive's minor upward. Each pass takes the smallest
// entry minor strictly between the current minor and the package's, or the package's minor
// itself when there is none, and writes the entries of that minor in file order. The passes
// stop once the current minor reaches the package's minor, or once it equals the largest
// entry minor (so a package step above every entry is then not visited). Majors play no
// part. The plan is worked out once, from the entries sorted by minor, instead of scanning
// every entry on every pass.
#include <cstdint>
#include <span>
#include <vector>

#include "PatchPackage.h"

namespace pellorin {

struct PatchStep {
  std::uint32_t minor;
  std::span<const std::uint32_t> entries;  // indices into the index's entries, in file order
};

class PatchPlan {
public:
  PatchPlan(std::span<const PatchEntry> entries, std::uint32_t archiveMinor, std::uint32_t packageMinor);
  PatchPlan(const PatchPlan&) = delete;
  PatchPlan& operator=(const PatchPlan&) = delete;

  // The visited steps in rising order of their minors.
  std::span<const PatchStep> Steps() const { return steps_; }

private:
  std::vector<std::uint32_t> order_;  // entry indices, stably sorted by minor
  std::vector<PatchStep> steps_;
};

}  // namespace pellorin
