// The kit walk putting many files into one folder of an installation five folders deep, on the
// disk of the system's temporary folder; each side's median over alternating runs (5, or 3
// beside the writer below):
//  - rpq apply-kit with files of 4 to 64 KiB, new ones against cp -r of the kit's folder and
//    one sync -f, and overwriting them against cp -r over the same files and one sync -f
//    (target: at most 1.5 each): 20,000 files with --full, 2,000 by default; then the same
//    again with a writer of another program's unsynced data on the same file system beside
//    both sides (384 MiB with --full, 96 MiB by default), where a sync of the whole file system
//    waits for that data too;
//  - the walk itself with new files of 4 KiB, against a quarter of the count (time(n) /
//    time(n/4), target: at most 4.6): 16,000 and 4,000 with --full, 4,000 and 1,000 by default.
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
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
// Beside the writer, where the yardstick's sync of the whole file system takes the writer's data
// to the disk too and so costs several times as much, fewer: the run stays within minutes.
constexpr int kRoundsBesideWriter = 3;

// File i of a kit: 4 KiB to 64 KiB, spread evenly (a mean near 34 KiB), or fileSize when given.
std::size_t KitFileSize(std::uint32_t i, std::size_t fileSize) {
  return fileSize != 0 ? fileSize : 4096 + (i * 2654435761u) % (60 * 1024 + 1);
}

// A kit whose one plain folder "many" holds count files, and the installation folder it is
// walked into, five folders below the root.
struct FolderKit {
  std::string kit;
  std::string game;
  std::uint64_t bytes = 0;
  FolderKit(const std::string& root, std::uint32_t count, std::size_t fileSize = 0)
      : kit(root + "/kit/"), game(root + "/Games/Studio/Quest/Sollowen/game/") {
    char name[32];
    for (std::uint32_t i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "file%06u.dat", i);
      const std::vector<std::uint8_t> content = MemberContent(i, 0, KitFileSize(i, fileSize));
      WriteBytes(kit + "many/" + name, content);
      bytes += content.size();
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
  // The program's whole run, as a user starts it (progress lines to /dev/null).
  double Apply() const {
    return RunChild({PELLORIN_RPQ, "apply-kit", "--force", kit, game}, "/dev/null", "/dev/null").seconds;
  }
  // The yardstick: the plain copy of the same files, over what is there, and one sync of the
  // file system for them all.
  double CopyAndSync() const {
    return Seconds([&] {
      RunChild({"cp", "-r", kit + "many", game});
      RunChild({"sync", "-f", game + "many"});
    });
  }
};

// Another program writing to the same file system without syncing: it rewrites its file over
// and over, so that some hundreds of MiB of it are unwritten whenever it is looked at.
class ForeignWriter {
public:
  ForeignWriter(const std::string& path, std::size_t bytes) : path_(path) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      close(ready[0]);
      Write(bytes, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    // Its whole file is written once, unsynced, before the first measurement.
    if (read(ready[0], &byte, 1) != 1) throw std::runtime_error("the writer failed");
    close(ready[0]);
  }
  ~ForeignWriter() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  ForeignWriter(const ForeignWriter&) = delete;
  ForeignWriter& operator=(const ForeignWriter&) = delete;

private:
  [[noreturn]] void Write(std::size_t bytes, int ready) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) _exit(1);
    const std::vector<char> chunk(1 << 20, 'f');
    for (bool first = true;; first = false) {
      for (std::size_t at = 0; at < bytes; at += chunk.size())
        if (pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(at)) < 0) _exit(1);
      if (first && write(ready, "r", 1) != 1) _exit(1);
      usleep(100 * 1000);  // what a sync took to the disk is dirty again soon, without a busy core
    }
  }

  std::string path_;
  pid_t child_ = -1;
};

// New files and overwriting them, each against its yardstick; the overwriting sides find the
// files that the new ones left, and leave them for each other.
void PrintAgainstCopy(const FolderKit& kit, std::uint32_t count, int rounds, const char* variant) {
  const Alternated fresh = AlternateMedians(
      rounds,
      [&] {
        kit.Clear();
        return kit.Apply();
      },
      [&] {
        kit.Clear();
        return kit.CopyAndSync();
      });
  const Alternated over = AlternateMedians(
      rounds, [&] { return kit.Apply(); }, [&] { return kit.CopyAndSync(); });
  std::printf(
      "rpq apply-kit, %u new files of 4-64 KiB%s / cp -r and one sync -f: %.2f (target <= 1.5); %.2f s against %.2f s\n",
      count, variant, fresh.a / fresh.b, fresh.a, fresh.b);
  std::printf(
      "rpq apply-kit, overwriting %u files of 4-64 KiB%s / cp -r over them and one sync -f: %.2f (target <= 1.5); %.2f s against %.2f s\n",
      count, variant, over.a / over.b, over.a, over.b);
}

// Whether the folder's file system has room for this much and 1 GiB besides, for whoever
// else shares it.
bool HasRoomFor(const std::string& folder, std::uint64_t bytes) {
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) != 0) return false;
  return std::uint64_t{disk.f_bavail} * disk.f_frsize >= bytes + (std::uint64_t{1} << 30);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as soon as it is measured
  const bool full = TakeFullFlag(argc, argv);
  const std::uint32_t mixed = full ? 20000 : 2000;
  const std::size_t foreignBytes = (full ? 384u : 96u) << 20;
  const std::uint32_t many = full ? 16000 : 4000;
  BenchDir dir;
  // The kit, its copy and the other program's file (each copy's temporary files are few).
  const std::uint64_t needed = 2 * std::uint64_t{mixed} * (34 << 10) + foreignBytes;
  if (!HasRoomFor(dir / "", needed)) {
    std::fprintf(stderr, "KitWalkScaleBench: the temporary folder's disk needs %.1f GiB free and 1 GiB besides\n",
                 static_cast<double>(needed) / (1 << 30));
    return 1;
  }
  // Caught, so that the folders are removed and the writer stopped on the way out (a full disk, say).
  try {
    const FolderKit loose(dir / "loose", mixed);
    std::printf("kit: %u files, %.0f MiB; installation folder %s\n", mixed,
                static_cast<double>(loose.bytes) / (1 << 20), loose.game.c_str());
    PrintAgainstCopy(loose, mixed, kRounds, "");
    {
      const ForeignWriter writer(dir / "foreign.bin", foreignBytes);
      const std::string variant =
          ", " + std::to_string(foreignBytes >> 20) + " MiB of another program's unsynced data beside";
      PrintAgainstCopy(loose, mixed, kRoundsBesideWriter, variant.c_str());
    }
    fs::remove_all(dir / "loose");

    const FolderKit small(dir / "small", many, 4096);
    const FolderKit quarter(dir / "quarter", many / 4, 4096);
    const Alternated linear = AlternateMedians(
        kRounds, [&] { return small.WalkNew(); }, [&] { return quarter.WalkNew(); });
    std::printf("kit walk, %u new 4 KiB files / %u: %.2f (target <= 4.6); %.2f s against %.2f s\n", many, many / 4,
                linear.a / linear.b, linear.a, linear.b);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "KitWalkScaleBench: %s\n", error.what());
    return 1;
  }
  return 0;
}
