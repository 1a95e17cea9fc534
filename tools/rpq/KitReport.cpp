/*
 * Turns the record of a kit walk, real or dry, into lines of text or one JSON object. Both forms
 * only read the KitRun, and both fold the failures of a missing folder into one item by the same
 * grouping. Causes and results are translated through tables indexed by the enumerators' values,
 * so the order of the rows matters as much as their words. The JSON can also be written into a
 * writer that is already open, which is how the kit check nests a run in its own document.
 */
#include "KitReport.h"

#include <array>

#include "Errors.h"
#include "Json.h"
#include "patch/FailedCopyGroups.h"

namespace pellorin::rpq {

namespace {

struct CauseNames {
  std::string_view key;   // in --json
  std::string_view text;  // in the listing
};

// In the order of CopyFailure.
constexpr std::array<CauseNames, 11> kCauseNames{{
    {"missingFolder", "the installation has no such folder"},
    {"readOnlyOrHidden", "the file there is read-only or hidden"},
    {"inUse", "the file there is in use"},
    {"inUseByOurRun", "the file there is in use while another run of Pellorin goes on"},
    {"diskFull", "the disk is full"},
    {"other", "cannot be written"},
    {"folderIsAFile", "a file stands where its folder should be"},
    {"folderReadOnly", "its folder is read-only"},
    {"reservedName", "the name is a device name that Windows reserves"},
    {"isAFolder", "a folder stands where the file should go"},
    {"notAFile", "a fifo, socket or device stands where the file should go"},
}};

// The cause's value is the row number, with no range check: a new CopyFailure needs its row at the
// same position in the table.
const CauseNames& NamesOf(CopyFailure cause) { return kCauseNames[static_cast<std::size_t>(cause)]; }

// The --json names of the results, in the order of PatchResult.
constexpr std::array<std::string_view, 14> kResultKeys{
    "patched",         "upToDate",      "skipped",        "archiveMissing", "packageDamaged",
    "archiveUnusable", "archiveFull",   "writeFailed",    "archiveInUse",   "archiveBeingRead",
    "archiveReadOnly", "rollbackFirst", "folderReadOnly", "outOfMemory",
};
// This catches a missing or surplus key, but not two keys in the wrong order. It relies on
// OutOfMemory being the last enumerator, so a result added after it must be named here instead.
static_assert(kResultKeys.size() == static_cast<std::size_t>(PatchResult::OutOfMemory) + 1,
              "one key for each PatchResult");

std::string_view ResultKey(PatchResult result) { return kResultKeys[static_cast<std::size_t>(result)]; }

// Called by ArchiveLine only for results it has no sentence of its own for, so the default here is
// not met by an applied, up-to-date, skipped or rollback-first outcome.
std::string RefusalReason(const PatchOutcome& outcome) {
  switch (outcome.result) {
    case PatchResult::ArchiveMissing:
      // One result stands for two situations, told apart by the index name: without one the folder
      // itself was at fault, with one the archive it names is absent.
      return outcome.indexName.empty() ? "the folder holds no patch index" : "the archive does not exist";
    case PatchResult::PackageDamaged:
      return "the patch package in folder " + QuotedName(outcome.folderName) +
             " is incomplete or damaged: " + QuotedName(outcome.fault.file) +
             (outcome.fault.missing ? " is missing or cannot be opened" : " is damaged") + "; fetch the kit again";
    case PatchResult::ArchiveFull:
      return "the archive's tables have no room for the package's new members";
    case PatchResult::WriteFailed:
      return "a write failed, and the archive was put back as it was";
    case PatchResult::ArchiveInUse:
      return "another run is updating the archive; nothing was written";
    case PatchResult::ArchiveBeingRead:
      return "another program is reading the archive; nothing was written";
    case PatchResult::ArchiveReadOnly:
      return "the archive is read-only";
    case PatchResult::FolderReadOnly:
      return "the archive's folder is read-only";
    case PatchResult::OutOfMemory:
      return "not enough free memory for the update, and the archive was put back as it was; close other programs "
             "and run again";
    default:
      return "the archive is damaged or cannot be written";
  }
}

std::string Pair(std::uint32_t major, std::uint32_t minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

// For an archive at 1.4 and a package at 1.6 this gives "1.4; the package is 1.6"; the callers add
// the parentheses.
std::string Versions(const PatchOutcome& o) {
  return Pair(o.archiveMajor, o.archiveMinor) + "; the package is " + Pair(o.packageMajor, o.packageMinor);
}

// An archive past the package's version, which the package was not made for.
bool Newer(const PatchOutcome& o) {
  // The minor counts only when the majors are equal: 2.0 is newer than 1.9, 1.4 is not newer than
  // 1.6, and equal versions are not newer.
  return o.archiveMajor > o.packageMajor || (o.archiveMajor == o.packageMajor && o.archiveMinor > o.packageMinor);
}

// With the steps 5 and 6 and 12 members this gives "step(s) 5, 6; 12 member(s)".
std::string Steps(const PatchOutcome& o) {
  std::string text;
  for (const std::uint32_t minor : o.steps) text += (text.empty() ? "" : ", ") + std::to_string(minor);
  return "step(s) " + text + "; " + std::to_string(o.members) + " member(s)";
}

// One sentence serves both modes: "would be " goes before the verb in a dry run and is empty after
// a real one, as in "would be patched from 1.4 to 1.6".
std::string ArchiveLine(const PatchOutcome& o, bool dryRun) {
  const std::string would = dryRun ? "would be " : "";
  // An outcome without an archive path, such as one whose target was never determined, can only be
  // named by its patch folder.
  const std::string subject =
      o.archivePath.empty() ? "patch folder " + QuotedName(o.folderName) : "archive " + Quoted(o.archivePath);
  switch (o.result) {
    case PatchResult::Applied:
      return subject + ": " + would + "patched from " + Pair(o.archiveMajor, o.archiveMinor) + " to " +
             Pair(o.packageMajor, o.packageMinor) + " (" + Steps(o) + ")";
    case PatchResult::UpToDate:
      // The result UpToDate also covers an archive that is past the package, so the versions
      // decide here which of the two sentences is true.
      if (Newer(o)) {
        return subject + ": left alone: the archive is " + Pair(o.archiveMajor, o.archiveMinor) +
               ", newer than the package's " + Pair(o.packageMajor, o.packageMinor);
      }
      return subject + ": already up to date (" + Versions(o) + ")";
    case PatchResult::Skipped:
      return subject + ": " + would + "skipped: its patch index " + QuotedName(o.indexName) +
             " names no archive the program knows";
    case PatchResult::RollbackFirst:
      return subject + ": an update cut short lies beside it; a run rolls it back first, so what follows cannot be "
                       "foreseen";
    default:
      // The versions are added only when they were read; otherwise the numbers in the outcome
      // would mean nothing.
      return subject + ": " + would + "refused: " + RefusalReason(o) + (o.versionsKnown ? " (" + Versions(o) + ")" : "");
  }
}

// One line per failed copy, or per missing folder, with its cause.
void PrintFailedCopies(std::ostream& out, const KitRun& run) {
  for (const FailedCopyGroup& group : GroupFailedCopies(run.report.failedCopies)) {
    out << (run.dryRun ? "fail " : "not copied ") << Quoted(group.destination) << ": " << NamesOf(group.cause).text;
    // Only a missing folder gathers several files in one line, so only there does the line need a
    // count.
    if (group.cause == CopyFailure::MissingFolder) out << " (" << group.files << " file(s))";
    out << '\n';
  }
}

}  // namespace

// The order differs by mode: a dry run lists copies and failures before the archives, a real run
// puts the archives first and does not list the copied files, only their number.
void PrintKitRun(std::ostream& out, const KitRun& run) {
  const KitWalkReport& r = run.report;
  if (run.dryRun) {
    for (const CopiedFile& copy : r.copied)
      out << "copy " << Quoted(copy.destination) << (copy.replacing ? " (replacing)" : " (new)") << '\n';
    PrintFailedCopies(out, run);
  }
  for (const PatchOutcome& outcome : r.patches) out << ArchiveLine(outcome, run.dryRun) << '\n';
  if (!run.dryRun) PrintFailedCopies(out, run);
  if (run.dryRun) {
    // The totals count files, not printed lines: 40 files lost to one missing folder make one line
    // above but add 40 here.
    out << "dry run: " << r.copied.size() << " file(s) to copy, " << r.failedCopies.size() << " would fail"
        << (run.stopped ? "; the run would stop at the refused package" : "") << "; nothing was written\n";
  } else {
    out << r.copied.size() << " file(s) copied, " << r.failedCopies.size() << " failed"
        << (run.stopped ? "; the run was stopped" : "") << '\n';
  }
}

void PrintKitRunJson(std::ostream& out, const KitRun& run) {
  JsonWriter json(out);
  WriteKitRunJson(json, run);
}

// Writes exactly one object and leaves the writer open after it, so the caller may go on with
// further keys. Both modes pass through the same code, and dryRun is what tells them apart.
void WriteKitRunJson(JsonWriter& json, const KitRun& run) {
  const KitWalkReport& r = run.report;
  json.BeginObject()
      .Field("dryRun", run.dryRun)
      .NameField("kit", run.kit)
      .NameField("installation", run.install)
      .Field("stopped", run.stopped)
      .Key("copied")
      .BeginArray();
  for (const CopiedFile& copy : r.copied)
    json.BeginObject().NameField("destination", copy.destination).Field("replacing", copy.replacing).EndObject();
  json.EndArray().Key("failed").BeginArray();
  // The entries are groups, so a reader who wants the number of failed files must add up "files"
  // rather than count the array's items.
  for (const FailedCopyGroup& group : GroupFailedCopies(r.failedCopies)) {
    json.BeginObject().NameField("destination", group.destination).Field("cause", NamesOf(group.cause).key);
    json.Field("files", std::uint64_t{group.files}).EndObject();
  }
  json.EndArray().Key("archives").BeginArray();
  for (const PatchOutcome& o : r.patches) {
    json.BeginObject().NameField("folder", o.folderName).NameField("index", o.indexName);
    json.NameField("archive", o.archivePath).Field("result", ResultKey(o.result));
    // These two keys appear only with the result packageDamaged, for which alone the fault is
    // reported.
    if (o.result == PatchResult::PackageDamaged)
      json.NameField("damagedFile", o.fault.file).Field("damagedFileMissing", o.fault.missing);
    // Unknown versions are left out rather than written as 0.0, which could be taken for a real
    // version.
    if (o.versionsKnown)
      json.Field("archiveVersion", Pair(o.archiveMajor, o.archiveMinor))
          .Field("packageVersion", Pair(o.packageMajor, o.packageMinor));
    json.Key("steps").BeginArray();
    for (const std::uint32_t minor : o.steps) json.Number(minor);
    json.EndArray().Field("members", std::uint64_t{o.members}).EndObject();
  }
  json.EndArray().EndObject();
}

}  // namespace pellorin::rpq
