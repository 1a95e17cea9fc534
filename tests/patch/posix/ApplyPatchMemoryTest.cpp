#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/JournalFormat.h"
#include "common/ChildRun.h"
#include "common/PatchIndexBytes.h"
#include "patch/ApplyPatchScene.h"

namespace pellorin::test {
namespace {

// The child's room: its address space as it stands, and this much more.
constexpr std::uint64_t kRoom = std::uint64_t{256} << 20;
// Larger than the room, as a member near 2 GiB is larger than what a 32-bit process can hold.
constexpr std::uint32_t kHugeSize = 768u << 20;

std::uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// args: the kit and installation folders. Applies the package with the address space
// limited; exits 0 when it was refused with the memory message alone.
void ApplyWithLittleMemory(const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args.at(0);
  host.installDir = args.at(1);
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = AddressSpaceInUse() + kRoom;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
  const PatchOutcome outcome = ApplyArchivePatch(host, "itemspatch");
  int failed = 0;
  if (outcome.result != PatchResult::OutOfMemory) failed |= 1;
  if (host.messages != std::vector<std::string>{std::string(messages::kOutOfMemory)}) failed |= 2;
  ::_exit(failed);
}
const ChildBodyRegistration kApplyWithLittleMemory("ApplyWithLittleMemory", ApplyWithLittleMemory);

// A member larger than the process can hold is refused with the memory message, after an
// entry before it was written, and the archive is put back byte for byte. The data file is
// sparse: its large entry is never held by the test.
TEST(ApplyPatchTest, MemberLargerThanTheAddressSpaceIsRefusedAsMemoryAndTheArchiveIsPutBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
#endif
  const Bytes small = Compressed(Bytes{'a', 'l', 'p', 'h', 'a'});
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::uint32_t storedSize;  // the plain size is kHugeSize
  };
  const std::vector<Case> cases{
      {"stored bytes larger than the room", 0, kHugeSize},
      {"plain bytes larger than the room, to be checked", 1, 16},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.WriteArchive(1, 1, {Member("old.txt", "o", 1, 1)});
    const std::vector<RawPatchEntry> entries{
        RawEntry({1, 5, 1, 0, static_cast<std::uint32_t>(small.size()), 5}, std::string("a.txt", 6)),
        RawEntry({1, 5, c.flags, static_cast<std::uint32_t>(small.size()), c.storedSize, kHugeSize},
                 std::string("huge.bin", 9)),
    };
    WriteFile(scene.patchDir() + "items.rpq", EncodePatchIndex(1, 5, entries));
    const std::string data = scene.patchDir() + "00000005.pb";
    WriteFile(data, small);
    std::filesystem::resize_file(data, small.size() + c.storedSize);
    const Bytes before = scene.ArchiveBytes();

    EXPECT_EQ(ExitCodeOfArmedChild(WriteFault{}, "ApplyWithLittleMemory", {scene.host.kitDir, scene.host.installDir}), 0)
        << c.what;
    EXPECT_TRUE(scene.ArchiveBytes() == before) << c.what;
    EXPECT_FALSE(std::filesystem::exists(JournalPathFor(scene.archivePath()))) << c.what;
  }
}

}  // namespace
}  // namespace pellorin::test
