/*
 * Groups an index's entries into steps by their minor, and looks at files on disk, where a failed
 * open becomes an empty or false result.
 */
#include "PackageSteps.h"

#include <map>

#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "platform/FileStream.h"

namespace pellorin::rpq {

std::vector<PackageStep> StepsOfPackage(const PatchIndex& index) {
  // The map iterates by ascending key, which puts the steps in rising order: minors 2, 1, 2 give
  // step 1 with entry 1, then step 2 with entries 0 and 2.
  std::map<std::uint32_t, std::vector<std::uint32_t>> byMinor;
  const auto entries = index.Entries();
  for (std::uint32_t i = 0; i < entries.size(); ++i) byMinor[entries[i].versionMinor].push_back(i);
  std::vector<PackageStep> steps;
  for (auto& [minor, members] : byMinor) steps.push_back({minor, std::move(members)});
  return steps;
}

std::optional<std::uint64_t> StepDataSize(const std::string& patchDir, std::uint32_t minor) {
  try {
    return PatchDataSize(patchDir + PatchDataFileName(minor));
  } catch (const EFOpenError&) {
    return std::nullopt;
  }
}

bool BeginsAsArchive(const std::string& path) {
  std::uint8_t head[4];
  try {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    // A file shorter than four bytes ends here, before the unfilled part of head is used.
    if (stream.Read(head, sizeof head) != sizeof head) return false;
  } catch (const EFOpenError&) {
    return false;
  } catch (const EReadError&) {
    return false;
  }
  const std::uint32_t magic = LoadLE32(std::span<const std::uint8_t>(head), 0);
  return magic == kRPQMagic || magic == kArchiveMarkMagic;
}

}  // namespace pellorin::rpq
