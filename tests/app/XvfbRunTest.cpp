// The program as a user runs it: copied into a patch kit, started on a display of its own
// (Xvfb) with a Wine-style prefix that names the installation, OK clicked with the mouse and
// the boxes answered with Return through xdotool. Every wait is bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/TempDir.h"
#include "patch/PackageWriter.h"
#include "support/Lzo.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Compressed(const Bytes& plain) {
  TLzo lzo;
  const std::uint8_t* out = lzo.Compress(plain.data(), static_cast<std::uint32_t>(plain.size()));
  if (out == nullptr) throw std::runtime_error("compression failed");
  return Bytes(out, out + lzo.CompressedSize());
}

std::string ProgramInBuild() {
  const char* build = std::getenv("PELLORIN_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/src/app/Pellorin";
}

// An X display of its own for one test.
class VirtualDisplay {
public:
  VirtualDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             "1024x768x24", "-nolisten", "tcp", "-noreset"},
                    EnvironmentWith({}), -1, fds[1]);
    close(fds[1]);
    const std::optional<std::string> number = ReadLine(fds[0], 20s);
    close(fds[0]);
    if (!number || number->empty()) throw std::runtime_error("Xvfb did not start");
    name_ = ":" + *number;
  }
  ~VirtualDisplay() { server_->Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }

private:
  std::optional<ChildProcess> server_;
  std::string name_;
};

class XvfbRun : public ::testing::Test {
protected:
  XvfbRun() {
    MakeDirs(kit_);
    fs::copy_file(ProgramInBuild(), kit_ + "/Pellorin");
    MakeDirs(install_ + "/sollowen/data");
    MakeDirs(prefix_ + "/dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_ + "/dosdevices/c:");
  }

  void WriteRegistry(const std::string& valueLine) {
    WriteFile(prefix_ + "/system.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
              "[Software\\\\Wow6432Node\\\\Morvessa\\\\Quiveran] 1700000000\n#time=1d9e8f0a0b0c0d0\n" +
                  valueLine + "\n");
  }

  std::vector<std::string> Environment() const {
    return EnvironmentWith({{"DISPLAY", display_.name()},
                            {"WINEPREFIX", prefix_},
                            {"QT_QPA_PLATFORM", "xcb"},
                            {"XDG_RUNTIME_DIR", std::nullopt}});
  }

  CommandResult Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Environment());
  }

  // The id of the program's visible window with this caption, once it is there.
  std::optional<std::string> WaitForWindow(const ChildProcess& program, const std::string& caption,
                                           std::chrono::milliseconds limit = 60s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      const CommandResult found = Xdotool({"search", "--onlyvisible", "--pid", std::to_string(program.pid())});
      std::size_t start = 0;
      const std::string& ids = found.output;
      while (start < ids.size()) {
        std::size_t stop = ids.find('\n', start);
        if (stop == std::string::npos) stop = ids.size();
        const std::string id = ids.substr(start, stop - start);
        start = stop + 1;
        if (id.empty()) continue;
        if (Xdotool({"getwindowname", id}).output == caption + "\n") return id;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
  }

  // Gives the window the keyboard and presses Return, as a user answering the box would.
  void PressReturnIn(const std::string& window) const {
    Xdotool({"windowfocus", window});
    Xdotool({"key", "Return"});
  }

  TempDir root_;
  std::string kit_ = root_ / "kit";
  std::string prefix_ = root_ / "prefix";
  std::string install_ = root_ / "prefix/drive_c/Games/Quiveran";
  VirtualDisplay display_;
};

std::optional<Bytes> ReadMember(RPQ& archive, const std::string& name) {
  const RPQBlockEntry* block = archive.FindBlock(name);
  if (block == nullptr) return std::nullopt;
  Bytes out(std::max(block->fileSize, block->storedSize));
  const std::int32_t got = archive.ReadFile(name, out.data());
  if (got < 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(got));
  return out;
}

TEST_F(XvfbRun, OkInstallsTheKitAndTheCompletionBoxEndsTheProgram) {
  WriteRegistry(R"("workpath"="C:\\Games\\Quiveran\\")");

  // The installation: the items archive at (1, 1) and an old configuration file.
  ArchivePlan plan;
  plan.versionMajor = 1;
  plan.versionMinor = 1;
  ArchiveMember replaced;
  replaced.name = "data/sword.txt";
  replaced.content = AsBytes("an old sword");
  replaced.compressed = true;
  replaced.versionMajor = 1;
  replaced.versionMinor = 1;
  ArchiveMember kept;
  kept.name = "data/shield.txt";
  kept.content = AsBytes("a shield that stays");
  kept.versionMajor = 1;
  kept.versionMinor = 1;
  plan.members = {replaced, kept};
  std::optional<ArchiveImage> image = BuildArchive(plan);
  ASSERT_TRUE(image);
  const std::string archivePath = install_ + "/sollowen/data/items.rpq";
  ASSERT_TRUE(image->WriteFile(archivePath));
  WriteFile(install_ + "/sollowen/config.ini", "[old]");

  // The kit: a loose file, a plain folder (a hidden file in it too) and an items patch in two
  // steps that replaces one member and adds two.
  WriteFile(kit_ + "/readme.txt", "What is new");
  WriteFile(kit_ + "/sollowen/config.ini", "[new]");
  WriteFile(kit_ + "/sollowen/.hidden.cfg", "hidden but copied");
  const Bytes sword = AsBytes("a sharper sword, longer than the old one");
  const Bytes sharper = Compressed(sword);
  const Bytes potion = AsBytes("potion");
  const Bytes map = AsBytes(std::string(3000, 'm'));
  const Bytes mapStored = Compressed(map);
  std::vector<PackageEntry> entries(3);
  entries[0] = {"data/sword.txt", sharper, 1, static_cast<std::uint32_t>(sword.size()), 1, 2};
  entries[1] = {"data/potion.txt", potion, 0, static_cast<std::uint32_t>(potion.size()), 1, 3};
  entries[2] = {"data/map.bin", mapStored, 1, static_cast<std::uint32_t>(map.size()), 1, 3};
  MakeDirs(kit_ + "/itemspatch");
  WritePatchPackage(kit_ + "/itemspatch/", "items.rpq", 1, 3, entries);

  ChildProcess program({kit_ + "/Pellorin"}, Environment());
  const std::optional<std::string> main = WaitForWindow(program, "Quiveran PatchKit");
  ASSERT_TRUE(main) << "the main window did not appear";
  // OK sits at (328, 240) and is 73 x 25 pixels.
  Xdotool({"mousemove", "--window", *main, "364", "252", "click", "1"});
  const std::optional<std::string> box = WaitForWindow(program, "Quiveran更新");
  ASSERT_TRUE(box) << "no completion box";
  PressReturnIn(*box);
  const std::optional<int> status = program.Wait(30s);
  ASSERT_TRUE(status) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);

  EXPECT_EQ(ReadText(install_ + "/readme.txt"), "What is new");
  EXPECT_EQ(ReadText(install_ + "/sollowen/config.ini"), "[new]");
  EXPECT_EQ(ReadText(install_ + "/sollowen/.hidden.cfg"), "hidden but copied");
  EXPECT_FALSE(FileExists(install_ + "/Pellorin"));
  EXPECT_FALSE(FileExists(install_ + "/itemspatch"));
  std::vector<std::string> top;
  for (const auto& entry : fs::directory_iterator(install_)) top.push_back(entry.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"readme.txt", "sollowen"}));

  RPQ archive;
  ASSERT_EQ(archive.Open(archivePath), RPQ_OK);
  std::uint32_t major = 0, minor = 0;
  archive.GetVersion(major, minor);
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 3u);
  EXPECT_EQ(ReadMember(archive, "data/sword.txt"), sword);
  EXPECT_EQ(ReadMember(archive, "data/shield.txt"), AsBytes("a shield that stays"));
  EXPECT_EQ(ReadMember(archive, "data/potion.txt"), potion);
  EXPECT_EQ(ReadMember(archive, "DATA/MAP.BIN"), map);
  const RPQBlockEntry* added = archive.FindBlock("data/map.bin");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->versionMinor, 3u);
  EXPECT_TRUE(added->IsCompressed());
}

TEST_F(XvfbRun, WorkpathOfAnotherTypeShowsTheErrorBoxAndNoMainWindow) {
  WriteRegistry(R"("workpath"=dword:00000005)");
  ChildProcess program({kit_ + "/Pellorin"}, Environment());
  // The error box carries the application's title, taken from the program's file name.
  const std::optional<std::string> box = WaitForWindow(program, "Pellorin");
  ASSERT_TRUE(box) << "no error box";
  EXPECT_FALSE(WaitForWindow(program, "Quiveran PatchKit", 0ms));
  PressReturnIn(*box);
  const std::optional<int> status = program.Wait(30s);
  ASSERT_TRUE(status) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace pellorin::test
