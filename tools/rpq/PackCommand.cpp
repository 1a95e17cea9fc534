// rpq pack: a patch package (index file and one data file per step), either from folders of
// member files, every member compressed with LZO1X-999 on one thread per core, or from two
// builds of the archive, as one step that carries what changed between them.
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveChange.h"
#include "ArchiveReader.h"
#include "Arguments.h"
#include "Commands.h"
#include "CompressionProgress.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Interrupt.h"
#include "Json.h"
#include "MemberFiles.h"
#include "MemberReader.h"
#include "OrderedCompression.h"
#include "archive/RPQFormat.h"
#include "patch/ApplyPatch.h"
#include "patch/PackageWriter.h"
#include "platform/AsciiCase.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"
#include "support/Lzo.h"

namespace pellorin::rpq {

namespace {

// What the command line gave. An empty from means a package made from folders, which needs version
// and steps as MINOR=DIR; otherwise from and to name the two builds, version must stay empty and
// steps holds at most one bare minor.
struct PackOptions {
  std::string outDir;
  std::string target;
  std::string version;
  std::vector<std::string> steps;
  std::string from;
  std::string to;
  bool json = false;
  unsigned jobs = DefaultJobs();
};

// One entry as it went into the package, for the summary.
struct PackedEntry {
  std::string name;
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t plainSize = 0;
  std::optional<bool> replaces;  // known when the package is made from two builds
};

// What either way of packing hands to PrintText and PrintJson. A set unchanged, even at 0, also
// tells them that the package came from two builds, and that each entry's replaces is set.
struct PackSummary {
  VersionPair version;
  std::vector<std::uint32_t> steps;
  std::vector<PackedEntry> entries;
  std::optional<std::size_t> unchanged;  // members left out, when made from two builds
};

// The names of the target table, for help and refusals.
std::string TargetNames() {
  std::string names;
  const auto targets = PatchTargets();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // The separator goes before each name but the first, so three names read "a, b or c" and two
    // read "a or b".
    names += std::string(i == 0 ? "" : i + 1 == targets.size() ? " or " : ", ") + std::string(targets[i].foundName);
  }
  return names;
}

// The major decides and the minor only breaks a tie: 2.0 is newer than 1.9, while 1.2 is not newer
// than 1.2.
bool Newer(VersionPair a, VersionPair b) { return a.major > b.major || (a.major == b.major && a.minor > b.minor); }

VersionPair VersionOf(const RPQHeader& header) { return {header.versionMajor, header.versionMinor}; }
VersionPair VersionOf(const RPQBlockEntry& block) { return {block.versionMajor, block.versionMinor}; }

// The steps by rising minor; refuses steps that the application would never visit.
std::map<std::uint32_t, std::string> StepFolders(const PackOptions& options, VersionPair version) {
  // The map puts the steps in order whatever the order of the options: --step 2=b --step 1=a is
  // packed as step 1, then step 2.
  std::map<std::uint32_t, std::string> folders;
  for (const std::string& text : options.steps) {
    const std::optional<StepArgument> step = ParseStepArgument(text);
    if (!step) throw UsageError("--step " + text + ": \"" + text + "\" is not a step MINOR=DIR");
    if (step->minor == 0) {
      throw UsageError("--step " + text + ": step 0 is never applied (a step must be above the archive's minor)");
    }
    // For a package at version 1.2, steps 1 and 2 pass and step 3 is refused.
    if (step->minor > version.minor) {
      throw UsageError("--step " + text + ": the step is above the package's minor " + std::to_string(version.minor) +
                       " and would never be applied");
    }
    CheckOptionFolder("--step " + text, step->folder);
    // emplace leaves the first folder in place and reports the second use of a minor, so a
    // repeated step is refused instead of one folder silently winning.
    if (!folders.emplace(step->minor, step->folder).second) {
      throw UsageError("--step " + text + ": step " + std::to_string(step->minor) + " is given twice");
    }
  }
  return folders;
}

// The program applies only the first ".rpq" file that a search of a patch folder returns, so
// another patch index already in OUTDIR could take the new one's place.
void CheckNoOtherIndex(const PackOptions& options) {
  // A folder not there yet, or not readable, holds none.
  std::vector<std::string> names;
  std::string unreadable;
  ReadFolderNames(options.outDir, names, unreadable);
  for (const std::string& name : names) {
    // The length test comes first because the subtraction would wrap for a name of fewer than four
    // bytes. The target's own name, in any letter case, does not count as another index, so a
    // package can be packed again into the same folder.
    if (name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".rpq") && !EqualNoCase(name, options.target)) {
      throw Failure(EntryPath(options.outDir, name).string(),
                    "another patch index is already in the folder; the program would use only one of them");
    }
  }
}

// Makes OUTDIR ready for the package once everything has been checked.
void PreparePackageFolder(const PackOptions& options) {
  // Looked for before the folder is made, so that this refusal changes nothing on the disk.
  CheckNoOtherIndex(options);
  if (std::string reason; !MakeFolders(options.outDir, reason))
    throw Failure(options.outDir, "cannot create the folder: " + reason);
  const std::string folderName = std::filesystem::path(options.outDir).lexically_normal().filename().string();
  // "patch" alone has five characters and gets the note too, since something must stand before it;
  // "itemspatch" does not. The note stops nothing: the package is written all the same.
  if (folderName.size() <= 5 || !folderName.ends_with("patch")) {
    std::cerr << "rpq: note: the kit walk applies only folders whose names end in \"patch\"; " << Quoted(options.outDir)
              << " does not\n";
  }
}

// Both ways of packing add their entries through here, so the summary is taken from the very
// record that went to the writer. Whether the entry replaces a member is left open; PackChanged
// fills it in.
PackedEntry Written(PackageWriter& writer, const PackageEntry& entry) {
  writer.Add(entry);
  const PatchEntry& record = entry.record;
  // An uncompressed entry stores its plain bytes, so their count is the plain size; a compressed
  // one has it in fileSize.
  const std::uint32_t plain = record.IsCompressed() ? record.fileSize : static_cast<std::uint32_t>(entry.stored.size());
  return {std::string(record.name),
          record.versionMajor,
          record.versionMinor,
          static_cast<std::uint32_t>(entry.stored.size()),
          plain,
          std::nullopt};
}

// The member compressed, as a package always stores it.
PackedMember Compressed(const MemberFile& file, TLzo& compressor) {
  // Runs on the pool's worker threads, several at once, so it touches nothing but its own file and
  // the compressor that the worker hands it. A Failure thrown here reaches the caller of
  // PackInOrder.
  const std::vector<std::uint8_t> plain = ReadMemberFile(file.hostPath);
  PackedMember member;
  // The cast loses nothing, because ReadMemberFile refuses files of 2 GiB or more.
  member.plainSize = static_cast<std::uint32_t>(plain.size());
  const std::uint8_t* stored = compressor.Compress(plain.data(), member.plainSize);
  if (stored == nullptr) throw Failure(file.hostPath, "cannot be compressed");
  // The compressor serves the worker's next member as well, while this one may still wait for its
  // turn to be written, so the output is copied out of it.
  member.stored.assign(stored, stored + compressor.CompressedSize());
  member.compressed = true;
  return member;
}

// Checks the options, lists all the member files and only then prepares OUTDIR, so that a bad step
// or member name is refused before anything is created. After that the members are compressed on
// the pool and written in order on this thread.
PackSummary PackFolders(const PackOptions& options) {
  if (options.version.empty()) throw UsageError("--version is required (or --from and --to)");
  if (options.steps.empty()) throw UsageError("--step is required (or --from and --to)");
  PackSummary summary;
  // The result is used without a test, so this relies on the VersionPairCheck that AddPackCommand
  // puts on --version.
  summary.version = *ParseVersionPair(options.version);
  const std::map<std::uint32_t, std::string> folders = StepFolders(options, summary.version);

  std::vector<std::pair<std::uint32_t, std::vector<MemberFile>>> steps;
  for (const auto& [minor, folder] : folders) {
    std::vector<MemberFile> files = CollectMemberFiles(folder);
    // Names are compared within one step only: two steps may carry the same member, each with its
    // own minor.
    CheckDistinctMembers(files);
    steps.emplace_back(minor, std::move(files));
    summary.steps.push_back(minor);
  }
  PreparePackageFolder(options);

  PackageWriter writer(WithTrailingSeparator(options.outDir), summary.version.major, summary.version.minor);
  // Every step's members in one run of the pool, in the package's order.
  std::vector<std::pair<std::uint32_t, const MemberFile*>> members;
  std::vector<std::uint64_t> sizes;
  for (const auto& [minor, files] : steps) {
    // These pointers lead into the file lists in steps, which must neither grow nor move until
    // PackInOrder has returned.
    for (const MemberFile& file : files) members.emplace_back(minor, &file);
    // Appended in the same order as members, so index i means the same file in both; PackInOrder
    // plans its memory by sizes[i] while work reads members[i].
    const std::vector<std::uint64_t> stepSizes = FileSizes(files);
    sizes.insert(sizes.end(), stepSizes.begin(), stepSizes.end());
  }
  CompressionProgress progress(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}));
  // Shared by all the workers, which only read members through it.
  const PackWork work = [&members](std::size_t i, TLzo& compressor) {
    return Compressed(*members[i].second, compressor);
  };
  const InterruptCatcher interrupt;
  const auto stopIfInterrupted = [&] {
    interrupt.StopIfInterrupted(options.outDir, "the package there is not finished; pack it again");
  };
  // The pool calls this on the present thread for 0, 1, 2 and so on, so writer, progress and
  // summary need no lock, and the entries go in by rising step and, within a step, by name.
  PackInOrder(sizes, options.jobs, work, [&](std::size_t i, PackedMember&& packed) {
    stopIfInterrupted();
    progress.Advance(packed.plainSize);
    // The entry carries the package's major and its own step's minor: in a package at 1.2, a file
    // of step 1 is recorded as 1.1.
    const PackageEntry entry(members[i].second->name, packed.stored, kBlockCompressed, packed.plainSize,
                             summary.version.major, members[i].first);
    summary.entries.push_back(Written(writer, entry));
  });
  // The check inside the callback comes before each member is written, so an interrupt during the
  // last one is noticed only here, before Finish completes the package.
  stopIfInterrupted();
  writer.Finish(options.target);
  return summary;
}

// The one step of a package made from two builds: --step, else NEW's minor. It must lie
// above OLD's minor, or the application would visit no step on OLD.
std::uint32_t BuildsStep(const PackOptions& options, VersionPair oldVersion, VersionPair newVersion) {
  // This default is not compared with OLD's minor here. From OLD 1.5 to NEW 2.0 it gives step 0,
  // which PackBuilds refuses when there are members to carry.
  if (options.steps.empty()) return newVersion.minor;
  if (options.steps.size() > 1) throw UsageError("--step: with --from and --to the package has one step");
  const std::string& text = options.steps.front();
  const std::optional<std::uint32_t> step = ParseStepMinor(text);
  if (!step) throw UsageError("--step " + text + ": with --from and --to, --step takes the step's minor alone");
  if (*step > newVersion.minor) {
    throw UsageError("--step " + text + ": the step is above the package's minor " + std::to_string(newVersion.minor) +
                     " (NEW's) and would never be applied");
  }
  // With the test above this leaves the range from just over OLD's minor up to NEW's: for OLD 1.2
  // and NEW 1.5, the steps 3, 4 and 5.
  if (*step <= oldVersion.minor) {
    throw UsageError("--step " + text + ": the step is not above OLD's minor " + std::to_string(oldVersion.minor) +
                     ", and the application visits only steps above the archive's minor");
  }
  return *step;
}

// Each replaced member's entry must be newer than OLD's copy, or the application would
// pass it over and leave OLD's content.
void CheckReplacementsNewer(const PackOptions& options, const ArchiveChange& change, std::uint32_t step) {
  // Gathered first and thrown together, so that one run tells the user of all such members.
  std::vector<std::string> stale;
  for (const ChangedMember& member : change.members) {
    // The member keeps its major from NEW but takes the step as its minor, as PackChanged records
    // it. With major 1 and step 3 the entry is 1.3: newer than a copy at 1.2, but not than one at
    // 1.3 or 2.0. A member that OLD lacks has nothing to be compared with.
    const VersionPair entry{member.block.versionMajor, step};
    if (member.old && !Newer(entry, VersionOf(*member.old))) {
      stale.push_back(Quoted(member.name) + " (" + FormatVersionPair(entry) + " in the package, " +
                      FormatVersionPair(VersionOf(*member.old)) + " in OLD)");
    }
  }
  if (stale.empty()) return;
  throw Failure(options.to, std::to_string(stale.size()) +
                                " member(s) differ from OLD's, but their version pair in the package is not newer "
                                "than OLD's, so the application would pass them over: " +
                                NamesShown(stale));
}

// The entry of a changed member: NEW's stored bytes and flags as they are. A member that NEW
// stores as it is goes in compressed, since the archive marks every member it replaces
// compressed (in OLD, or in an installation between OLD and NEW that already holds it).
PackedEntry PackChanged(PackageWriter& writer, MemberReader& reader, TLzo& compressor, const ChangedMember& member,
                        std::uint32_t step, const std::string& newPath) {
  // The spans in data last until the reader's next Read, so the entry must be written before the
  // next member is read, as it is below.
  const MemberData data = reader.Read(member.block, Quoted(member.name));
  PackageEntry entry(member.name, data.stored, member.block.flags, static_cast<std::uint32_t>(data.content.size()),
                     member.block.versionMajor, step);
  // fileSize already holds the plain size, so only the stored bytes and the flag change. The new
  // span points at the compressor's output, which must stay untouched until Written has added the
  // entry.
  if (!member.block.IsCompressed()) {
    const std::uint8_t* packed = compressor.Compress(data.content.data(), entry.record.fileSize);
    if (packed == nullptr) throw Failure(newPath, "member " + Quoted(member.name) + " cannot be compressed");
    entry.stored = {packed, compressor.CompressedSize()};
    entry.record.flags |= kBlockCompressed;
  }
  PackedEntry packed = Written(writer, entry);
  // PrintText reads this without a test for a package made from two builds, so it has to be set
  // for each entry.
  packed.replaces = member.old.has_value();
  return packed;
}

// Reads both archives, settles the step and compares the members before OUTDIR is prepared, so
// that builds which cannot make a package leave it alone. The members are then handled one after
// another on this thread; options.jobs plays no part here.
PackSummary PackBuilds(const PackOptions& options) {
  if (!options.version.empty()) throw UsageError("--version: with --from and --to the package takes NEW's");
  ArchiveReader from(options.from);
  ArchiveReader to(options.to);
  const VersionPair oldVersion = VersionOf(from.Header());
  PackSummary summary;
  summary.version = VersionOf(to.Header());
  if (!Newer(summary.version, oldVersion)) {
    throw Failure(options.to, "NEW is at " + FormatVersionPair(summary.version) + ", not newer than OLD " +
                                  Quoted(options.from) + " at " + FormatVersionPair(oldVersion) +
                                  "; the application would leave the archive alone");
  }
  const std::uint32_t step = BuildsStep(options, oldVersion, summary.version);
  const ArchiveChange change = CompareArchives(from, to);
  // Reached with the default step when the major rose and the minor did not, as from 1.5 to 2.0.
  // With nothing to carry it is let through, since such a package has no member that a step would
  // need to write.
  if (!change.members.empty() && step <= oldVersion.minor) {
    throw Failure(options.to, "NEW's minor " + std::to_string(step) + " is not above OLD's minor " +
                                  std::to_string(oldVersion.minor) +
                                  ", and the application visits only steps above the archive's minor, so a "
                                  "package of one step would write nothing");
  }
  CheckReplacementsNewer(options, change, step);
  PreparePackageFolder(options);

  PackageWriter writer(WithTrailingSeparator(options.outDir), summary.version.major, summary.version.minor);
  MemberReader reader(to);
  TLzo compressor(LzoWorkMemory::Own);
  for (const ChangedMember& member : change.members) {
    summary.entries.push_back(PackChanged(writer, reader, compressor, member, step, options.to));
  }
  writer.Finish(options.target);
  // Listed even when no member changed, so the summary can read 0 members in 1 step.
  summary.steps.push_back(step);
  summary.unchanged = change.unchanged;
  return summary;
}

void PrintText(const PackOptions& options, const PackSummary& summary) {
  std::cout << "packed " << summary.entries.size() << " member(s) in " << summary.steps.size() << " step(s) into "
            << Quoted(WithTrailingSeparator(options.outDir) + options.target) << ", version "
            << FormatVersionPair(summary.version);
  if (summary.unchanged) {
    const auto replaced = std::count_if(summary.entries.begin(), summary.entries.end(),
                                        [](const PackedEntry& entry) { return *entry.replaces; });
    // Each entry is one or the other, so the added ones are the rest: of 5 entries with 2
    // replaced, 3 were added.
    std::cout << " (" << summary.entries.size() - static_cast<std::size_t>(replaced) << " added, " << replaced
              << " replaced; " << *summary.unchanged << " unchanged left out)";
  }
  std::cout << '\n';
}

void PrintJson(const PackOptions& options, const PackSummary& summary) {
  JsonWriter json(std::cout);
  json.BeginObject()
      .NameField("package", WithTrailingSeparator(options.outDir) + options.target)
      .Field("versionMajor", summary.version.major)
      .Field("versionMinor", summary.version.minor);
  // "from", "to", "unchanged" and each member's "change" appear only for a package made from two
  // builds; a reader of the JSON must expect them to be absent otherwise.
  if (summary.unchanged) json.NameField("from", options.from).NameField("to", options.to);
  json.Key("steps").BeginArray();
  for (const std::uint32_t step : summary.steps) json.Number(step);
  json.EndArray().Key("members").BeginArray();
  for (const PackedEntry& entry : summary.entries) {
    json.BeginObject()
        .NameField("name", entry.name)
        .Field("versionMajor", entry.versionMajor)
        .Field("versionMinor", entry.versionMinor)
        .Field("storedSize", entry.storedSize)
        .Field("plainSize", entry.plainSize);
    if (entry.replaces) json.Field("change", *entry.replaces ? "replaced" : "added");
    json.EndObject();
  }
  json.EndArray();
  if (summary.unchanged) json.Field("unchanged", static_cast<std::uint64_t>(*summary.unchanged));
  json.EndObject();
}

int RunPack(const PackOptions& options) {
  // Tested ahead of either way of packing, so an unknown target costs no reading or compressing.
  if (FindPatchTarget(options.target) == nullptr) {
    throw UsageError("--target " + options.target + ": not a patch index name that the program knows (" +
                     TargetNames() + "); such a folder would be skipped");
  }
  // Looking at from alone is enough, because the parser accepts --from and --to only together.
  const PackSummary summary = options.from.empty() ? PackFolders(options) : PackBuilds(options);
  if (options.json) {
    PrintJson(options, summary);
  } else {
    PrintText(options, summary);
  }
  return kExitOk;
}

// What --help says of the two ways to make a package, before its example.
constexpr std::string_view kPackNotes =
    "From folders (--version, --step MINOR=DIR ...), every member goes in compressed with LZO1X-999, also one "
    "that does not get smaller: the archive marks a member that it replaces compressed, whatever the package "
    "says.\n\n"
    "From two builds (--from OLD.rpq --to NEW.rpq), the package takes NEW's version pair and has one step, NEW's "
    "minor unless --step MINOR names another above OLD's minor (an installation at that minor or above is then "
    "taken to hold the step already, and is only stamped with NEW's version pair). The step carries each member of NEW that OLD "
    "lacks or whose content (its bytes once decompressed) differs, stored as NEW stores it, with NEW's major and "
    "the step's minor; a member that NEW stores uncompressed goes in compressed. A member whose content is the "
    "same in both is left out, whatever its version pair, so the package is as small as the change. Refused: "
    "NEW not newer than OLD, members of OLD that NEW lacks, changed members whose version pair would not be "
    "newer than OLD's, and members to carry that no list file names.";

}  // namespace

// Parsing fills the options after this function has returned, so they live in a shared_ptr that
// the callbacks hold. The callback only records the action in chosen, which the caller must keep
// alive through the parsing and run afterwards.
void AddPackCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<PackOptions>();
  CLI::App* command = app.add_subcommand(
      "pack", "Write a patch package (index and one data file per step) from folders of member files, or from "
              "two builds of the archive");
  command->add_option("OUTDIR", options->outDir, "The patch folder to write (created when missing)")->required();
  command->add_option("--target", options->target, "The patch index name, which names the archive: " + TargetNames())
      ->type_name("NAME.rpq")
      ->required();
  CLI::Option* from =
      command->add_option("--from", options->from, "The archive as installations have it now")->type_name("OLD.rpq");
  CLI::Option* to =
      command->add_option("--to", options->to, "The archive as the package is to make it")->type_name("NEW.rpq");
  // Needed in both directions: with one alone, the other option could be given by itself.
  from->needs(to);
  to->needs(from);
  command->add_option("--version", options->version, "The version pair the archive carries once patched")
      ->type_name("MAJ.MIN")
      ->check(VersionPairCheck());
  // Each --step takes a single value. Without the last call below, a vector option would also
  // swallow the words after it, such as an OUTDIR that follows "--step 1=changes-1".
  command
      ->add_option("--step", options->steps,
                   "A patch step: its minor and the folder of its member files (repeat for more steps); with "
                   "--from/--to its minor alone")
      ->type_name("MINOR=DIR")
      ->check(StepArgumentCheck())
      ->allow_extra_args(false);
  // Zero is refused by the parser; 1 makes PackInOrder do the work on the calling thread.
  command->add_option("--jobs", options->jobs, "Members compressed at once (default: one per core)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  command->add_flag("--json", options->json, "Print one JSON object");
  SetHelpFooter(*command,
                "rpq pack kit/itemspatch --target items.rpq --version 1.2 --step 1=changes-1 --step 2=changes-2\n"
                "rpq pack kit-1.3/itemspatch --target items.rpq --from items-1.2.rpq --to items-1.3.rpq\n",
                "a file cannot be read, the builds cannot make a package, or the package cannot be written", kPackNotes);
  command->callback([options, &chosen] { chosen = [options] { return RunPack(*options); }; });
}

}  // namespace pellorin::rpq
