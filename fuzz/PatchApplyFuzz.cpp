// An arbitrary patch package applied to a small valid archive in a scratch kit: the run
// either refuses cleanly, leaving the archive unchanged byte for byte, or applies the
// package, after which the archive passes every invariant, every member's data decompresses
// to its size (as rpq verify checks it), and it carries the package's version.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "PatchApplyInput.h"
#include "SeedFiles.h"
#include "archive/LittleEndian.h"
#include "archive/MemberDataCheck.h"
#include "archive/RPQ.h"
#include "archive/RPQVerify.h"
#include "common/RecordingHost.h"
#include "patch/ApplyPatch.h"
#include "patch/Messages.h"
#include "patch/PatchPackage.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kMaxSteps = 32;

struct Scratch {
  Scratch() {
    const fs::path base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    std::string pattern = (base / "pellorin-applyfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    fs::create_directories(root / "kit/itemspatch");
    fs::create_directories(root / "install/sollowen/data");
    const auto image = pellorin::BuildArchive(pellorin::fuzz::SmallArchive());
    if (!image) std::abort();
    archive = image->Bytes();
  }
  ~Scratch() { fs::remove_all(root); }
  fs::path root;
  std::vector<std::uint8_t> archive;
};

void Write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  if (!pellorin::fuzz::WriteBytes(path.string(), bytes)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size < 4) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const std::uint64_t indexLength = std::min<std::uint64_t>(pellorin::LoadLE32(input, 0), size - 4);
  const auto index = input.subspan(4, static_cast<std::size_t>(indexLength));
  const auto pool = input.subspan(4 + static_cast<std::size_t>(indexLength));

  const fs::path patchDir = scratch.root / "kit/itemspatch";
  const fs::path archivePath = scratch.root / "install/sollowen/data/items.rpq";
  for (const auto& file : fs::directory_iterator(patchDir)) fs::remove(file.path());
  Write(archivePath, scratch.archive);
  Write(patchDir / "items.rpq", index);

  // Every step the package names gets the pool as its data file, unless marked missing.
  std::set<std::uint32_t> steps;
  if (const auto header = pellorin::ReadPatchIndexHeader((patchDir / "items.rpq").string())) {
    steps.insert(header->versionMinor);
  }
  if (const auto loaded = pellorin::PatchIndex::Load((patchDir / "items.rpq").string())) {
    for (const pellorin::PatchEntry& entry : loaded->Entries()) {
      if (steps.size() >= kMaxSteps) break;
      steps.insert(entry.versionMinor);
    }
  }
  for (std::uint32_t step : steps) {
    if ((step & pellorin::fuzz::kMissingStepBit) == 0) Write(patchDir / pellorin::PatchDataFileName(step), pool);
  }

  pellorin::RecordingHost host;
  host.kitDir = (scratch.root / "kit").string() + "/";
  host.installDir = (scratch.root / "install").string() + "/";
  pellorin::ApplyArchivePatch(host, "itemspatch");

  const std::vector<std::uint8_t> after = pellorin::fuzz::ReadBytes(archivePath.string());
  if (host.abort) {
    // Refused, and anything written rolled back; a failed write cannot happen on this small file.
    if (host.messages.size() != 1 || host.messages[0] == pellorin::messages::kArchiveWriteFailed) std::abort();
    if (after != scratch.archive || host.pumps != 0) std::abort();
  } else if (host.pumps == 0) {
    // Not older: left alone.
    if (!host.messages.empty() || after != scratch.archive) std::abort();
  } else {
    if (!host.messages.empty() || host.pumps != 1) std::abort();
    if (!pellorin::CheckArchive(after, pellorin::ArchiveUse::Updating).empty()) std::abort();
    pellorin::LoadedArchive tables;
    if (!pellorin::CheckArchiveFile(archivePath.string(), pellorin::ArchiveUse::Updating, &tables).empty() ||
        !pellorin::CheckMemberData(archivePath.string(), tables).empty())
      std::abort();
    const auto header = pellorin::ReadPatchIndexHeader((patchDir / "items.rpq").string());
    pellorin::RPQ archive;
    if (!header || archive.Open(archivePath.string()) != pellorin::RPQ_OK) std::abort();
    std::uint32_t major = 0, minor = 0;
    archive.GetVersion(major, minor);
    if (major != header->versionMajor || minor != header->versionMinor) std::abort();
  }
  return 0;
}
