// The kit walk putting many files into one installation folder, each side's median over
// alternating runs, on the disk of the system's temporary folder:
//  - new files of 4 KiB against overwriting the same files (target: at most 1.5), and the new
//    files at a quarter of the count (time(n) / time(n/4), target: at most 4.6): 16,000 and
//    4,000 with --full, 4,000 and 1,000 by default;
//  - new files of 64 KiB against cp -r of the same folder and one sync -f (target: at most 2):
//    20,000 with --full, 2,000 by default.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AlternatingTimer.h"
#include "ArchiveBenchSupport.h"
#include "BenchProcess.h"
#include "ScaleScenario.h"
#include "common/RecordingHost.h"
#include "patch/KitWalk.h"

namespace fs = std::filesystem;

namespace {

using namespace pellorin::bench;

constexpr int kRounds = 5;

// A kit whose one plain folder "many" holds count files of fileSize bytes, and the
// installation folder it is walked into.
struct FolderKit {
  std::string kit;
  std::string game;
  FolderKit(const std::string& root, std::uint32_t count, std::size_t fileSize) : kit(root + "/kit/"), game(root + "/game/") {
    std::vector<std::uint8_t> content = MemberContent(7, 0);
    content.resize(fileSize, 'x');
    char name[32];
    for (std::uint32_t i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "file%06u.dat", i);
      WriteBytes(kit + "many/" + name, content);
    }
    Clear();
  }
  void Clear() const {
    fs::remove_all(game + "many");
    fs::create_directories(game + "many");
  }
  double Walk() const {
    pellorin::RecordingHost host;
    host.kitDir = kit;
    host.installDir = game;
    return Seconds([&] {
      if (!pellorin::RunPatchKit(host).failedCopies.empty()) throw std::runtime_error("a copy failed");
    });
  }
  double WalkNew() const {
    Clear();
    return Walk();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool full = TakeFullFlag(argc, argv);
  const std::uint32_t many = full ? 16000 : 4000;
  const std::uint32_t big = full ? 20000 : 2000;
  BenchDir dir;
  const FolderKit small(dir / "small", many, 4096);
  const FolderKit quarter(dir / "quarter", many / 4, 4096);
  const FolderKit large(dir / "large", big, 64 * 1024);

  // The overwrite side needs the files there: each round that leads with it finds those the
  // round before left.
  small.WalkNew();
  const Alternated fresh = AlternateMedians(kRounds, [&] { return small.WalkNew(); }, [&] { return small.Walk(); });
  const Alternated linear = AlternateMedians(kRounds, [&] { return small.WalkNew(); }, [&] { return quarter.WalkNew(); });
  const Alternated copied = AlternateMedians(
      kRounds, [&] { return large.WalkNew(); },
      [&] {
        fs::remove_all(large.game + "many");
        return Seconds([&] {
          RunChild({"cp", "-r", large.kit + "many", large.game});
          RunChild({"sync", "-f", large.game + "many"});
        });
      });

  std::printf("kit walk, %u new 4 KiB files / overwriting them: %.2f (target <= 1.5); %.2f s against %.2f s\n", many,
              fresh.a / fresh.b, fresh.a, fresh.b);
  std::printf("kit walk, %u new 4 KiB files / %u: %.2f (target <= 4.6); %.2f s against %.2f s\n", many, many / 4,
              linear.a / linear.b, linear.a, linear.b);
  std::printf("kit walk, %u new 64 KiB files / cp -r and one sync -f: %.2f (target <= 2); %.2f s against %.2f s\n", big,
              copied.a / copied.b, copied.a, copied.b);
  return 0;
}
