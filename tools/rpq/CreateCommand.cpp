// rpq create: a new archive with a list file from host files, members compressed with
// LZO1X-999 (one thread per core) unless stored; a member that does not get smaller is stored
// as it is. The archive is written member by member, its tables last.
#include <algorithm>
#include <array>
#include <bit>
#include <iostream>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "CompressionProgress.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Interrupt.h"
#include "Json.h"
#include "MemberFiles.h"
#include "MemberPath.h"
#include "OrderedCompression.h"
#include "archive/ArchiveStreamWriter.h"
#include "archive/RPQFormat.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"
#include "platform/PathLook.h"
#include "support/Lzo.h"

namespace pellorin::rpq {

namespace {

// Tables never grow, so a new archive leaves room for members that patches add later.
constexpr std::uint32_t kMinimumSlots = 256;

struct CreateOptions {
  std::string archive;
  std::optional<std::uint32_t> slots;
  std::string version = "0.0";
  bool store = false;
  bool force = false;
  bool json = false;
  unsigned jobs = DefaultJobs();
  std::string folder;  // "" is the current folder, and paths are shown as typed
  std::vector<std::string> files;
};

// The ring holds hashTableSize - 1 entries: the members and the list file.
std::uint32_t SlotsFor(const CreateOptions& options, std::size_t members) {
  const std::uint64_t needed = std::uint64_t{members} + 2;
  if (options.slots) {
    const std::uint32_t slots = *options.slots;
    if (!ValidHashTableSize(slots)) throw UsageError("--slots " + std::to_string(slots) + " is not a power of two");
    if (slots < needed) {
      throw UsageError("--slots " + std::to_string(slots) + " has no room for " + std::to_string(members) +
                       " member(s) and the list file (at least " + std::to_string(std::bit_ceil(needed)) + ")");
    }
    return slots;
  }
  const std::uint64_t wanted = std::max<std::uint64_t>(kMinimumSlots, 2 * needed);
  if (wanted > (std::uint64_t{1} << 31)) throw UsageError("too many members for one archive");
  return static_cast<std::uint32_t>(std::bit_ceil(wanted));
}

// True when the file starts as an RPQ archive does; a damaged archive still counts, since
// replacing it is what create is for.
bool LooksLikeArchive(const std::string& path) {
  try {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    std::array<std::uint8_t, kPreambleSize> head{};
    return stream.Read(head.data(), head.size()) == head.size() && DecodePreamble(head).Valid();
  } catch (const EFOpenError&) {
    return false;
  } catch (const EReadError&) {
    return false;
  }
}

// A mistyped command line (the archive and a file swapped) must not cost the user a file.
void CheckReplaceable(const CreateOptions& options) {
  if (options.force || !FileExists(options.archive) || LooksLikeArchive(options.archive)) return;
  throw Failure(options.archive, "exists and is not an RPQ archive; it is left as it is (--force replaces it)");
}

// The member as the archive stores it: compressed when that makes it smaller, otherwise as
// it is. The compressed bytes go to the archive ready made, so that each member is
// compressed once.
PackedMember StoredMember(const MemberFile& file, bool store, TLzo& compressor) {
  PackedMember member;
  member.stored = ReadMemberFile(file.hostPath);
  member.plainSize = static_cast<std::uint32_t>(member.stored.size());
  if (store) return member;
  const std::uint8_t* packed = compressor.Compress(member.stored.data(), member.plainSize);
  if (packed == nullptr) throw Failure(file.hostPath, "cannot be compressed");
  if (compressor.CompressedSize() >= member.plainSize) return member;
  // A new vector, so that the plain bytes' room goes now rather than waiting with the member.
  member.stored = std::vector<std::uint8_t>(packed, packed + compressor.CompressedSize());
  member.compressed = true;
  return member;
}

int RunCreate(const CreateOptions& options) {
  const InterruptCatcher interrupt;
  const auto stopIfInterrupted = [&] {
    interrupt.StopIfInterrupted(options.archive, "nothing was written, and an archive there is left as it was");
  };
  const VersionPair version = *ParseVersionPair(options.version);
  const PathLook target = LookAtPath(options.archive, Links::NotFollowed);
  if (SomethingThere(target) && target.kind != PathKind::File)
    throw Failure(options.archive, "not a regular file; only a new name or an archive file is replaced");
  if (!options.folder.empty()) CheckOptionFolder("-C " + options.folder, options.folder);
  std::vector<MemberFile> files;
  for (std::string file : options.files) {
    while (file.size() > 1 && file.ends_with('/')) file.pop_back();
    // "." takes the whole of DIR.
    const bool whole = file == ".";
    if (auto problem = whole ? std::nullopt : MemberPathProblem(file)) {
      throw UsageError("FILE " + Quoted(file) + " must be a path below DIR: " + *problem);
    }
    for (MemberFile& found : CollectMemberFiles(options.folder, whole ? "" : file)) files.push_back(std::move(found));
  }
  CheckDistinctMembers(files);
  CheckReplaceable(options);

  ArchivePlan plan;
  plan.hashTableSize = SlotsFor(options, files.size());
  plan.versionMajor = version.major;
  plan.versionMinor = version.minor;
  std::string error;
  const std::unique_ptr<ArchiveStreamWriter> writer =
      ArchiveStreamWriter::Create(options.archive, plan, files.size(), &error);
  if (!writer) throw Failure(options.archive, "cannot build the archive: " + error);
  const std::vector<std::uint64_t> sizes = FileSizes(files);
  CompressionProgress progress(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}));
  std::size_t raw = 0;
  const PackWork work = [&](std::size_t i, TLzo& compressor) {
    return StoredMember(files[i], options.store, compressor);
  };
  PackInOrder(sizes, options.jobs, work, [&](std::size_t i, PackedMember&& packed) {
    stopIfInterrupted();
    raw += !packed.compressed;
    progress.Advance(packed.plainSize);
    ArchiveMember member;
    member.name = files[i].name;
    member.content = std::move(packed.stored);
    member.extraFlags = packed.compressed ? kBlockCompressed : 0u;
    member.fileSize = packed.plainSize;
    member.versionMajor = version.major;
    member.versionMinor = version.minor;
    if (!writer->Add(member, &error)) throw Failure(options.archive, "cannot build the archive: " + error);
  });
  stopIfInterrupted();
  if (!writer->Finish(&error)) throw Failure(options.archive, "cannot write the archive: " + error);
  if (options.json) {
    JsonWriter json(std::cout);
    json.BeginObject()
        .NameField("archive", options.archive)
        .Field("members", static_cast<std::uint64_t>(files.size()))
        .Field("slots", plan.hashTableSize)
        .Field("versionMajor", version.major)
        .Field("versionMinor", version.minor)
        .Field("storedAsTheyAre", static_cast<std::uint64_t>(raw))
        .EndObject();
    return kExitOk;
  }
  std::cout << "created " << Quoted(options.archive) << ": " << files.size() << " member(s), " << plan.hashTableSize
            << " slots, version " << FormatVersionPair(version);
  if (!options.store && raw != 0) std::cout << "; " << raw << " stored as they are (they do not compress)";
  std::cout << '\n';
  return kExitOk;
}

}  // namespace

void AddCreateCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<CreateOptions>();
  CLI::App* command =
      app.add_subcommand("create", "Create a new archive with a list file from files (folders are taken whole)");
  command->add_option("ARCHIVE", options->archive, "The archive to write (an archive there is replaced)")->required();
  command
      ->add_option("FILE", options->files, "Files or folders below DIR (. for all of it); their paths become member names")
      ->required();
  command->add_option("--slots", options->slots, "Hash table size, a power of two (default: room for growth)")
      ->type_name("N");
  command->add_option("--version", options->version, "The archive's and its members' version pair (default 0.0)")
      ->type_name("MAJ.MIN")
      ->check(VersionPairCheck());
  command->add_flag("--store", options->store, "Store members as they are instead of compressing them");
  command->add_option("--jobs", options->jobs, "Members compressed at once (default: one per core)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  command->add_flag("--json", options->json, "Print one JSON object");
  command->add_flag("--force", options->force, "Replace ARCHIVE even when it is a file that is no RPQ archive");
  command
      ->add_option("-C,--directory", options->folder,
                   "The folder that FILE paths start from (default: the current folder)")
      ->type_name("DIR");
  SetHelpFooter(*command, "rpq create game/sollowen/data/items.rpq -C base --version 1.0 .\n",
                "a file cannot be read or the archive cannot be written; an archive already there is left as it was");
  command->callback([options, &chosen] { chosen = [options] { return RunCreate(*options); }; });
}

}  // namespace pellorin::rpq
