#include "PatchCheck.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "EntryCheck.h"
#include "archive/MemberName.h"
#include "archive/RPQ.h"
#include "platform/FileStream.h"

namespace pellorin {

namespace {

// The file at fault when a visited step's entry or data file is not sound; nullopt when all
// are.
std::optional<PackageFault> FaultOfSteps(const PatchIndex& index, const PatchPlan& plan, const std::string& indexName,
                                         const std::string& patchDir) {
  for (const PatchStep& step : plan.Steps()) {
    const std::string dataName = PatchDataFileName(step.minor);
    std::uint64_t size = 0;
    try {
      size = PatchDataSize(patchDir + dataName);
    } catch (const EFOpenError&) {
      return PackageFault{dataName, true};
    }
    for (std::uint32_t i : step.entries) {
      const PatchEntry& entry = index.Entries()[i];
      switch (CheckEntryInDataFile(entry, size)) {
        case EntryProblem::None:
          break;
        case EntryProblem::PastDataFile:
          return PackageFault{dataName, false};
        default:
          return PackageFault{indexName, false};
      }
    }
  }
  return std::nullopt;
}

// Each offered name the archive knows must lead to its block entry, which a replacement
// needs. Each member the package adds needs a block entry in the ring (which never fills up)
// and a free hash slot; names with equal hashes are one member, whatever their letter case.
PatchCheck CheckArchiveTables(RPQ& archive, const PatchIndex& index, const PatchPlan& plan) {
  std::vector<NameHashes> added;
  for (const PatchStep& step : plan.Steps()) {
    for (std::uint32_t i : step.entries) {
      const std::string_view name = index.Entries()[i].name;
      if (archive.FindHashEntry(name) != nullptr) {
        if (archive.FindBlock(name) == nullptr) return PatchCheck::ArchiveDamaged;
        continue;
      }
      added.push_back({archive.HashName(name, 0), archive.HashName(name, 1), archive.HashName(name, 2)});
    }
  }
  auto key = [](const NameHashes& h) { return std::tie(h.a, h.b, h.c); };
  std::sort(added.begin(), added.end(), [&](const NameHashes& l, const NameHashes& r) { return key(l) < key(r); });
  const auto newMembers = static_cast<std::uint64_t>(std::unique(added.begin(), added.end()) - added.begin());

  const RPQHeader& header = *archive.Header();
  const std::uint64_t freeBlocks = std::uint64_t{header.hashTableSize} - 1 - header.blockCount;
  const auto freeSlots = static_cast<std::uint64_t>(
      std::count_if(archive.HashTable().begin(), archive.HashTable().end(),
                    [](const RPQHashEntry& entry) { return entry.IsFree(); }));
  return newMembers <= freeBlocks && newMembers <= freeSlots ? PatchCheck::Ready : PatchCheck::NoRoom;
}

}  // namespace

EntryProblem CheckEntryInDataFile(const PatchEntry& entry, std::uint64_t dataSize) {
  // What the index shows by itself first: the index, not the data file, is then at fault.
  if (!EntrySizesAgree(entry)) return EntryProblem::SizesDisagree;
  if (!FitsNameBuffer(entry.name) || IsListFileName(entry.name)) return EntryProblem::NameRefused;
  if (!EntryFits(entry, dataSize)) return EntryProblem::PastDataFile;
  return EntryProblem::None;
}

PatchCheck CheckPatch(RPQ& archive, const PatchIndex& index, const PatchPlan& plan, const std::string& patchDir,
                      const std::string& indexName, PackageFault& fault) {
  if (std::optional<PackageFault> found = FaultOfSteps(index, plan, indexName, patchDir)) {
    fault = std::move(*found);
    return PatchCheck::PackageDamaged;
  }
  return CheckArchiveTables(archive, index, plan);
}

}  // namespace pellorin
