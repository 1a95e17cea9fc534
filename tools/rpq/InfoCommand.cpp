// rpq info: the header, how full the block ring and the hash table are, and the list file;
// or, given a patch package's index, the package: its target, version pair, steps and members.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "ArchiveReader.h"
#include "Arguments.h"
#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Json.h"
#include "PackageSteps.h"
#include "ShownText.h"
#include "patch/ApplyPatch.h"
#include "platform/FileStream.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

// Filled by the command-line parser and read by RunInfo once the action runs.
struct InfoOptions {
  std::string archive;
  bool json = false;
};

// The header holds no count of used hash slots, so the caller passes it in. The ring's use is the
// header's blockCount against a capacity one below the slot count: 1024 slots give a ring of 1023.
void PrintText(ArchiveReader& reader, std::size_t slotsInUse) {
  const RPQHeader& h = reader.Header();
  const RPQBlockEntry* list = reader.ListFile();
  std::cout << "archive      " << ShownPath(reader.Path()) << '\n'
            << "version      " << h.versionMajor << '.' << h.versionMinor << '\n'
            << "file         " << reader.FileLength() << " bytes (archiveSize " << h.archiveSize << ")\n"
            << "block table  at " << h.blockTableOffset << ", " << h.blockCount << " entries\n"
            << "hash table   at " << h.hashTableOffset << ", " << h.hashTableSize << " slots\n"
            << "block ring   " << h.blockCount << " of " << h.hashTableSize - 1 << " in use (start " << h.blockRingStart
            << ", next " << h.blockRingNext << ")\n"
            << "hash slots   " << slotsInUse << " of " << h.hashTableSize << " in use\n"
            << "reserved     " << h.reserved << '\n';
  // A null list means that the archive has no list file, so its sizes must not be read.
  if (list == nullptr) {
    std::cout << "list file    none (the archive cannot be updated)\n";
  } else {
    std::cout << "list file    " << list->fileSize << " bytes, " << list->storedSize << " stored"
              << (list->IsCompressed() ? " compressed" : "") << '\n';
  }
}

// Gives the same facts as PrintText, with the header's numbers under their field names. The path
// goes through NameField, so one that is not valid UTF-8 gains an "archiveBytes" field as well.
void PrintJson(ArchiveReader& reader, std::size_t slotsInUse) {
  const RPQHeader& h = reader.Header();
  const RPQBlockEntry* list = reader.ListFile();
  JsonWriter json(std::cout);
  json.BeginObject()
      .NameField("archive", OneSeparator(reader.Path()))
      .Field("fileLength", std::uint64_t{reader.FileLength()});
  json.Key("header")
      .BeginObject()
      .Field("archiveSize", h.archiveSize)
      .Field("versionMajor", h.versionMajor)
      .Field("versionMinor", h.versionMinor)
      .Field("reserved", h.reserved)
      .Field("blockTableOffset", h.blockTableOffset)
      .Field("blockCount", h.blockCount)
      .Field("blockRingStart", h.blockRingStart)
      .Field("blockRingNext", h.blockRingNext)
      .Field("hashTableOffset", h.hashTableOffset)
      .Field("hashTableSize", h.hashTableSize)
      .EndObject();
  json.Key("blockRing").BeginObject().Field("inUse", h.blockCount).Field("capacity", h.hashTableSize - 1).EndObject();
  json.Key("hashSlots").BeginObject().Field("inUse", std::uint64_t{slotsInUse}).Field("total", h.hashTableSize).EndObject();
  // The key is written before the test, so each branch below must write exactly one value; null
  // keeps the field present for scripts when there is no list file.
  json.Key("listFile");
  if (list == nullptr) {
    json.Null();
  } else {
    json.BeginObject()
        .Field("fileSize", list->fileSize)
        .Field("storedSize", list->storedSize)
        .Field("compressed", list->IsCompressed())
        .EndObject();
  }
  json.EndObject();
}

std::string PairText(std::uint32_t major, std::uint32_t minor) { return FormatVersionPair({major, minor}); }

// The folder of the index, for its steps' data files.
std::string FolderOf(const std::string& path) {
  // Cuts the file name's length off the end, so the separator before it stays and a data file's
  // name can follow directly. A path that is only a file name leaves an empty string.
  const std::string name = ExtractFileName(path);
  return path.substr(0, path.size() - name.size());
}

// The target is looked up by the index's file name alone, so a renamed index can show another
// target or none. An unknown name is reported in the text and the rest of the package is still
// listed.
void PrintPackageText(const std::string& path, const PatchIndex& index) {
  const std::string name = ExtractFileName(path);
  const PatchTarget* target = FindPatchTarget(name);
  const std::vector<PackageStep> steps = StepsOfPackage(index);
  std::cout << "package      " << Quoted(path) << '\n'
            << "target       "
            << (target != nullptr ? "sollowen\\" + std::string(target->archiveSubpath)
                                  : "none: the program knows no archive named " + Quoted(name))
            << '\n'
            << "version      " << PairText(index.VersionMajor(), index.VersionMinor()) << '\n'
            << "members      " << index.EntryCount() << " in " << steps.size() << " step(s)\n";
  for (const PackageStep& step : steps) {
    // The data file is looked for in the index's own folder. An absent size prints as "missing"
    // and does not end the command, so a package without all its data files can still be
    // inspected.
    const std::optional<std::uint64_t> size = StepDataSize(FolderOf(path), step.minor);
    std::cout << "step " << step.minor << "       data file " << PatchDataFileName(step.minor) << ", "
              << (size ? std::to_string(*size) + " bytes" : "missing")
              << (step.Written(index.VersionMinor()) ? "" : "; never written: outside 1 to the package's minor") << '\n';
    // A step holds positions in the index's entry list, not the entries themselves, so each one is
    // looked up there.
    for (const std::uint32_t i : step.entries) {
      const PatchEntry& entry = index.Entries()[i];
      std::cout << "  " << Quoted(entry.name) << " version " << PairText(entry.versionMajor, entry.versionMinor) << ", "
                << entry.fileSize << " bytes, " << entry.storedSize << " stored"
                << (entry.IsCompressed() ? " compressed" : "") << '\n';
    }
  }
}

// Follows PrintPackageText step by step, but an unknown target or a missing data file becomes null
// where the text has words, and "written" is a plain boolean for each step.
void PrintPackageJson(const std::string& path, const PatchIndex& index) {
  const PatchTarget* target = FindPatchTarget(ExtractFileName(path));
  JsonWriter json(std::cout);
  json.BeginObject().NameField("package", path).Key("target");
  if (target != nullptr) json.String("sollowen\\" + std::string(target->archiveSubpath));
  else json.Null();
  json.Field("version", PairText(index.VersionMajor(), index.VersionMinor())).Key("steps").BeginArray();
  for (const PackageStep& step : StepsOfPackage(index)) {
    json.BeginObject().Field("minor", step.minor).Field("dataFile", PatchDataFileName(step.minor)).Key("dataSize");
    // The "dataSize" key is already out, so one value must follow on both paths.
    if (const std::optional<std::uint64_t> size = StepDataSize(FolderOf(path), step.minor)) json.Number(*size);
    else json.Null();
    json.Field("written", step.Written(index.VersionMinor())).Key("members").BeginArray();
    for (const std::uint32_t i : step.entries) {
      const PatchEntry& entry = index.Entries()[i];
      json.BeginObject()
          .NameField("name", entry.name)
          .Field("version", PairText(entry.versionMajor, entry.versionMinor))
          .Field("fileSize", entry.fileSize)
          .Field("storedSize", entry.storedSize)
          .Field("compressed", entry.IsCompressed())
          .Field("flags", entry.flags)
          .EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray().EndObject();
}

// What the file is, told by its content: an archive when it begins as one; otherwise a package's
// index when it reads as one within the index's bounds.
struct FileKind {
  // When this is set, no index read was tried and the two members below keep their defaults.
  bool archiveLike = false;
  bool indexRead = false;  // read as an index, sound or not
  // Set only for an index that was read and found sound; RunInfo chooses the package output by it.
  std::optional<PatchIndex> index;
};

// Has three outcomes besides a sound index: the file begins as an archive, it was read but is no
// sound index, or it could not be opened. OpenArchive words its error by the difference.
FileKind KindOf(const std::string& path) {
  FileKind kind;
  kind.archiveLike = BeginsAsArchive(path);
  // Stops before the index read, so that a damaged archive is reported by the archive's reader and
  // not as a bad index.
  if (kind.archiveLike) return kind;
  try {
    kind.index = PatchIndex::Load(path);
    // Reached only when Load returned, with or without an index; a failed open skips it and leaves
    // the flag false.
    kind.indexRead = true;
  } catch (const EFOpenError&) {  // the archive's reader says why it cannot be opened
  }
  return kind;
}

// Opens the file as an archive; one that is neither says so for both.
std::unique_ptr<ArchiveReader> OpenArchive(const std::string& path, const FileKind& kind) {
  try {
    return std::make_unique<ArchiveReader>(path);
  } catch (const Failure& failure) {
    // The file began as an archive or could not be opened, so the reader's own message is the
    // whole story and goes on unchanged.
    if (!kind.indexRead) throw;
    // A plain runtime_error, because the caught text already begins with the quoted file and
    // Failure's constructor would put it there a second time.
    throw std::runtime_error(std::string(failure.what()) +
                             "; nor is it a sound patch index: it breaks the index's bounds");
  }
}

// Settles the kind of file first, since a sound package index never reaches the archive reader.
// Errors leave as exceptions, so each return here is kExitOk.
int RunInfo(const InfoOptions& options) {
  const FileKind kind = KindOf(options.archive);
  if (kind.index) {
    if (options.json) PrintPackageJson(options.archive, *kind.index);
    else PrintPackageText(options.archive, *kind.index);
    return kExitOk;
  }
  const std::unique_ptr<ArchiveReader> opened = OpenArchive(options.archive, kind);
  ArchiveReader& reader = *opened;
  // Walks the whole hash table and counts the entries that are not free; both printers take the
  // result.
  const auto table = reader.Archive().HashTable();
  const auto slotsInUse = static_cast<std::size_t>(
      std::count_if(table.begin(), table.end(), [](const RPQHashEntry& e) { return !e.IsFree(); }));
  if (options.json) {
    PrintJson(reader, slotsInUse);
  } else {
    PrintText(reader, slotsInUse);
  }
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommandAction& chosen) {
  // Shared, because the parser fills the options after this function has returned; the callback
  // and the stored action each hold a copy of the pointer, which keeps them alive until the run.
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = app.add_subcommand(
      "info", "Show an archive's header, ring and table occupancy and list file's size; or a patch package: its "
              "target, version, steps and members");
  command->add_option("ARCHIVE", options->archive, "The archive, or a patch package's index file")->required();
  command->add_flag("--json", options->json, "Print one JSON object");
  SetHelpFooter(*command, "rpq info game/sollowen/data/items.rpq\n",
                "the archive cannot be opened or read (the message says why)");
  // Parsing only stores the action in chosen, and the work starts when the caller invokes it.
  // chosen is held by reference, so it must outlive the parse.
  command->callback([options, &chosen] { chosen = [options] { return RunInfo(*options); }; });
}

}  // namespace pellorin::rpq
