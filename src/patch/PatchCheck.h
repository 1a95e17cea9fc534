#pragma once
// Everything an application needs, checked before it writes the first member: a package
// that fails here leaves the archive untouched.
#include <cstdint>
#include <string>
#include <vector>

#include "PatchPackage.h"
#include "PatchSteps.h"
#include "archive/RPQ.h"

namespace pellorin {

enum class PatchCheck {
  Ready,
  // A visited step's data file is missing or cannot be opened, an entry's stored bytes run
  // past its data file, its sizes disagree (EntryCheck.h), or it has a name the archive
  // cannot take (longer than 259 bytes, or the list file's own name). Its flags and stored
  // bytes are checked as it is written (ApplyPatch.cpp).
  PackageDamaged,
  // The archive's block ring or hash table has no room for every new member.
  NoRoom,
  // A name the package offers has a hash entry in the archive but no block entry (a free
  // slot that still carries hashes): the update would stop at it part way.
  ArchiveDamaged,
};

// What is wrong with one entry against the length of its step's data file, as far as that needs
// no stored byte (PackageDamaged above).
enum class EntryProblem {
  None,
  PastDataFile,   // its stored bytes run past the end of the data file
  SizesDisagree,  // EntrySizesAgree (EntryCheck.h)
  NameRefused,    // longer than the archive takes, or the list file's own name
};
EntryProblem CheckEntryInDataFile(const PatchEntry& entry, std::uint64_t dataSize);

// What an application offers the archive: the entries of the visited steps, in the order it
// writes them.
std::vector<RPQ::Offer> OffersOf(const PatchIndex& index, const PatchPlan& plan);

// Checks the steps of plan (entries of index) against their data files in patchDir and
// against the open archive's tables. On PackageDamaged, fault names the file at fault: a data
// file, or indexName, the index's own.
PatchCheck CheckPatch(RPQ& archive, const PatchIndex& index, const PatchPlan& plan, const std::string& patchDir,
                      const std::string& indexName, PackageFault& fault);

}  // namespace pellorin
