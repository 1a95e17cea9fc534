// rpq pack: a patch package (index file and one data file per step) from folders of member
// files, every member compressed with LZO1X-999 as the archive expects of replaced members, on
// one thread per core.
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <numeric>
#include <system_error>

#include "Arguments.h"
#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Interrupt.h"
#include "CompressionProgress.h"
#include "MemberFiles.h"
#include "OrderedCompression.h"
#include "archive/RPQFormat.h"
#include "patch/ApplyPatch.h"
#include "patch/PackageWriter.h"
#include "platform/AsciiCase.h"
#include "platform/WinPath.h"
#include "support/Lzo.h"

namespace pellorin::rpq {

namespace {

struct PackOptions {
  std::string outDir;
  std::string target;
  std::string version;
  std::vector<std::string> steps;
  unsigned jobs = DefaultJobs();
};

// The steps by rising minor; refuses steps that the application would never visit.
std::map<std::uint32_t, std::string> StepFolders(const PackOptions& options, VersionPair version) {
  std::map<std::uint32_t, std::string> folders;
  for (const std::string& text : options.steps) {
    const StepArgument step = *ParseStepArgument(text);
    if (step.minor == 0) {
      throw UsageError("--step " + text + ": step 0 is never applied (a step must be above the archive's minor)");
    }
    if (step.minor > version.minor) {
      throw UsageError("--step " + text + ": the step is above the package's minor " +
                       std::to_string(version.minor) + " and would never be applied");
    }
    CheckOptionFolder("--step " + text, step.folder);
    if (!folders.emplace(step.minor, step.folder).second) {
      throw UsageError("--step " + text + ": step " + std::to_string(step.minor) + " is given twice");
    }
  }
  return folders;
}

// The program applies only the first ".rpq" file that a search of a patch folder returns, so
// another patch index already in OUTDIR could take the new one's place.
void CheckNoOtherIndex(const PackOptions& options) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(options.outDir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".rpq") && !EqualNoCase(name, options.target)) {
      throw Failure(entry.path().string(),
                    "another patch index is already in the folder; the program would use only one of them");
    }
  }
}

// The member compressed, as a package always stores it.
PackedMember Compressed(const MemberFile& file, TLzo& compressor) {
  const std::vector<std::uint8_t> plain = ReadMemberFile(file.hostPath);
  PackedMember member;
  member.plainSize = static_cast<std::uint32_t>(plain.size());
  const std::uint8_t* stored = compressor.Compress(plain.data(), member.plainSize);
  if (stored == nullptr) throw Failure(file.hostPath, "cannot be compressed");
  member.stored.assign(stored, stored + compressor.CompressedSize());
  member.compressed = true;
  return member;
}

int RunPack(const PackOptions& options) {
  const VersionPair version = *ParseVersionPair(options.version);
  if (FindPatchTarget(options.target) == nullptr) {
    throw UsageError("--target " + options.target +
                     ": not a patch index name that the program knows; such a folder would be skipped");
  }
  const std::map<std::uint32_t, std::string> folders = StepFolders(options, version);

  std::vector<std::pair<std::uint32_t, std::vector<MemberFile>>> steps;
  for (const auto& [minor, folder] : folders) {
    std::vector<MemberFile> files = CollectMemberFiles(folder);
    CheckDistinctMembers(files);
    steps.emplace_back(minor, std::move(files));
  }

  CheckNoOtherIndex(options);
  std::error_code error;
  std::filesystem::create_directories(options.outDir, error);
  if (error) throw Failure(options.outDir, "cannot create the folder: " + error.message());
  const std::string folderName = std::filesystem::path(options.outDir).lexically_normal().filename().string();
  if (folderName.size() <= 5 || !folderName.ends_with("patch")) {
    std::cerr << "rpq: note: the kit walk applies only folders whose names end in \"patch\"; "
              << Quoted(options.outDir) << " does not\n";
  }

  PackageWriter writer(WithTrailingSeparator(options.outDir), version.major, version.minor);
  // Every step's members in one run of the pool, in the package's order.
  std::vector<std::pair<std::uint32_t, const MemberFile*>> members;
  std::vector<std::uint64_t> sizes;
  for (const auto& [minor, files] : steps) {
    for (const MemberFile& file : files) members.emplace_back(minor, &file);
    const std::vector<std::uint64_t> stepSizes = FileSizes(files);
    sizes.insert(sizes.end(), stepSizes.begin(), stepSizes.end());
  }
  CompressionProgress progress(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}));
  const PackWork work = [&members](std::size_t i, TLzo& compressor) { return Compressed(*members[i].second, compressor); };
  const InterruptCatcher interrupt;
  const auto stopIfInterrupted = [&] {
    interrupt.StopIfInterrupted(options.outDir, "the package there is not finished; pack it again");
  };
  PackInOrder(sizes, options.jobs, work, [&](std::size_t i, PackedMember&& packed) {
    stopIfInterrupted();
    progress.Advance(packed.plainSize);
    PackageEntry entry;
    entry.name = members[i].second->name;
    entry.stored = packed.stored;
    entry.flags = kBlockCompressed;
    entry.fileSize = packed.plainSize;
    entry.versionMajor = version.major;
    entry.versionMinor = members[i].first;
    writer.Add(entry);
  });
  stopIfInterrupted();
  writer.Finish(options.target);
  std::cout << "packed " << members.size() << " member(s) in " << steps.size() << " step(s) into "
            << Quoted(WithTrailingSeparator(options.outDir) + options.target) << ", version " << FormatVersionPair(version) << '\n';
  return kExitOk;
}

}  // namespace

void AddPackCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<PackOptions>();
  CLI::App* command = app.add_subcommand(
      "pack", "Write a patch package (index and one data file per step) from folders of member files");
  command->add_option("OUTDIR", options->outDir, "The patch folder to write (created when missing)")->required();
  command->add_option("--target", options->target, "The patch index name, which names the archive: items.rpq ...")
      ->type_name("NAME.rpq")
      ->required();
  command->add_option("--version", options->version, "The version pair the archive carries once patched")
      ->type_name("MAJ.MIN")
      ->check(VersionPairCheck())
      ->required();
  command
      ->add_option("--step", options->steps,
                   "A patch step: its minor and the folder of its member files (repeat for more steps)")
      ->type_name("MINOR=DIR")
      ->check(StepArgumentCheck())
      ->allow_extra_args(false)
      ->required();
  command->add_option("--jobs", options->jobs, "Members compressed at once (default: one per core)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  SetHelpFooter(*command, "rpq pack kit/itemspatch --target items.rpq --version 1.2 --step 1=changes-1 --step 2=changes-2\n",
                "a file cannot be read or the package cannot be written");
  command->callback([options, &chosen] { chosen = [options] { return RunPack(*options); }; });
}

}  // namespace pellorin::rpq
