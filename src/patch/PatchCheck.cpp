#include "PatchCheck.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "EntryCheck.h"
#include "archive/MemberName.h"
#include "archive/RPQ.h"
#include "platform/FileStream.h"

namespace pellorin {

namespace {

bool DataFilesHoldTheirEntries(const PatchIndex& index, const PatchPlan& plan, const std::string& patchDir) {
  for (const PatchStep& step : plan.Steps()) {
    std::uint64_t size = 0;
    try {
      size = PatchDataSize(patchDir + PatchDataFileName(step.minor));
    } catch (const EFOpenError&) {
      return false;
    }
    for (std::uint32_t i : step.entries) {
      const PatchEntry& entry = index.Entries()[i];
      if (CheckEntryInDataFile(entry, size) != EntryProblem::None) return false;
    }
  }
  return true;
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
  if (!EntryFits(entry, dataSize)) return EntryProblem::PastDataFile;
  if (!EntrySizesAgree(entry)) return EntryProblem::SizesDisagree;
  if (!FitsNameBuffer(entry.name) || IsListFileName(entry.name)) return EntryProblem::NameRefused;
  return EntryProblem::None;
}

PatchCheck CheckPatch(RPQ& archive, const PatchIndex& index, const PatchPlan& plan, const std::string& patchDir) {
  if (!DataFilesHoldTheirEntries(index, plan, patchDir)) return PatchCheck::PackageDamaged;
  return CheckArchiveTables(archive, index, plan);
}

}  // namespace pellorin
