#pragma once
// A patch package as a kit author reads it: its steps (the entries that share one minor, in
// rising order) and each step's data file, for rpq info on an index and rpq kit check.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patch/PatchPackage.h"

namespace pellorin::rpq {

struct PackageStep {
  std::uint32_t minor = 0;
  std::vector<std::uint32_t> entries;  // indices into the index's entries, in file order
  // A run writes the step only when its minor lies above 0 (every archive's minor is at
  // least that) and not above the package's.
  bool Written(std::uint32_t packageMinor) const { return minor > 0 && minor <= packageMinor; }
};

std::vector<PackageStep> StepsOfPackage(const PatchIndex& index);

// The length of the step's data file in the patch folder patchDir (ending in a separator), as
// the application opens it; nothing when it cannot be opened.
std::optional<std::uint64_t> StepDataSize(const std::string& patchDir, std::uint32_t minor);

// Whether the file begins as an archive does, or as one that an update has marked: such a
// file is shown as an archive, never as a package. False when it cannot be read.
bool BeginsAsArchive(const std::string& path);

}  // namespace pellorin::rpq
