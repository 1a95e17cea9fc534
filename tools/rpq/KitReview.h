#pragma once
// What rpq kit check finds in a kit, read whole and nothing written: each patch folder with its
// target, package and step files checked as the application checks them; every entry that
// the kit walk passes over, and why; and, given an installation, what a run would do there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"
#include "KitReport.h"

namespace pellorin::rpq {

struct StepReview {
  std::uint32_t minor = 0;
  std::string dataFile;
  std::optional<std::uint64_t> dataSize;  // nothing when the file cannot be opened
  std::size_t members = 0;
  std::vector<std::string> problems;
};

struct PatchFolderReview {
  std::string folder;
  std::string index;                          // the index file found; "" when none
  std::string target;                         // the archive below the installation folder; "" when the table lacks it
  std::optional<std::uint32_t> major, minor;  // the package's pair, once the index is read
  std::vector<StepReview> steps;
  std::vector<std::string> problems;  // the folder's own, beside its steps'
  bool Sound() const;
};

struct PassedOverEntry {
  std::string path;  // in the kit
  std::string reason;
  bool mistake = false;  // what the kit author surely meant to be used
};

// A member a run would write, and what it would do with it.
struct MemberChange {
  enum class Kind { Added, Replaced, Kept };
  std::string name;
  Kind kind = Kind::Added;
  VersionPair from;  // the archive's member, when it holds one
  VersionPair to;    // the package's
};

struct ArchiveChanges {
  std::string folder;
  std::string archive;
  std::vector<MemberChange> members;
  std::vector<std::string> problems;  // entries the archive would refuse
};

struct KitReview {
  std::string kit;
  bool holdsProgram = false;
  std::vector<PatchFolderReview> patchFolders;
  std::vector<PassedOverEntry> passedOver;
  // Given an installation: the preview of the run, and each archive's members.
  std::optional<KitRun> run;
  std::vector<ArchiveChanges> changes;
  bool Sound() const;
};

// Reads the kit (and, when install is not empty, foresees the run there); throws Failure when
// the kit or the installation is not what it should be (InstallCheck.h).
KitReview ReviewKit(const std::string& kit, const std::string& install);

}  // namespace pellorin::rpq
