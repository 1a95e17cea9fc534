#include "PatchCheck.h"

#include <algorithm>
#include <tuple>
#include <vector>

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
      if (!EntryFits(entry, size) || !FitsNameBuffer(entry.name) || IsListFileName(entry.name)) return false;
    }
  }
  return true;
}

// Every offered name that the archive knows must lead to its block entry, as a replacement
// needs it.
bool KnownNamesHaveBlocks(RPQ& archive, const PatchIndex& index, const PatchPlan& plan) {
  for (const PatchStep& step : plan.Steps()) {
    for (std::uint32_t i : step.entries) {
      const std::string_view name = index.Entries()[i].name;
      if (archive.FindHashEntry(name) != nullptr && archive.FindBlock(name) == nullptr) return false;
    }
  }
  return true;
}

// Each member the package adds needs a block entry in the ring (which never fills up) and a
// free hash slot. Names with equal hashes are one member, whatever their letter case.
bool ArchiveHasRoom(RPQ& archive, const PatchIndex& index, const PatchPlan& plan) {
  std::vector<NameHashes> added;
  for (const PatchStep& step : plan.Steps()) {
    for (std::uint32_t i : step.entries) {
      const std::string_view name = index.Entries()[i].name;
      if (archive.FindHashEntry(name) != nullptr) continue;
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
  return newMembers <= freeBlocks && newMembers <= freeSlots;
}

}  // namespace

PatchCheck CheckPatch(RPQ& archive, const PatchIndex& index, const PatchPlan& plan, const std::string& patchDir) {
  if (!DataFilesHoldTheirEntries(index, plan, patchDir)) return PatchCheck::PackageDamaged;
  if (!KnownNamesHaveBlocks(archive, index, plan)) return PatchCheck::ArchiveDamaged;
  if (!ArchiveHasRoom(archive, index, plan)) return PatchCheck::NoRoom;
  return PatchCheck::Ready;
}

}  // namespace pellorin
