#include "PatchCheck.h"

#include <new>
#include <optional>
#include <utility>

#include "EntryCheck.h"
#include "archive/MemberName.h"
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
// needs; the members the package adds must have room (RPQ::CheckRoom).
PatchCheck CheckArchiveTables(RPQ& archive, const PatchIndex& index, const PatchPlan& plan) {
  switch (archive.CheckRoom(OffersOf(index, plan))) {
    case RPQ_OK:
      return PatchCheck::Ready;
    case RPQ_NO_ROOM:
      return PatchCheck::NoRoom;
    case RPQ_NO_MEMORY:
      throw std::bad_alloc();
    default:
      return PatchCheck::ArchiveDamaged;
  }
}

}  // namespace

std::vector<RPQ::Offer> OffersOf(const PatchIndex& index, const PatchPlan& plan) {
  std::vector<RPQ::Offer> offers;
  for (const PatchStep& step : plan.Steps()) {
    for (std::uint32_t i : step.entries) {
      const PatchEntry& entry = index.Entries()[i];
      offers.push_back({entry.name, entry.storedSize, entry.versionMajor, entry.versionMinor});
    }
  }
  return offers;
}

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
