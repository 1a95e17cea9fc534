// The program as a user runs it: copied into a patch kit, started on a display of its own
// (Xvfb) with a Wine-style prefix that names the installation, OK clicked with the mouse and
// the boxes answered with Return through xdotool; with no window manager, and under openbox,
// whose properties show what each title bar offers. Every wait is bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/TempDir.h"
#include "patch/Messages.h"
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

std::string InBuild(const std::string& relative) {
  const char* build = std::getenv("PELLORIN_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/" + relative;
}

std::string ProgramInBuild() { return InBuild("src/app/Pellorin"); }

// The lines of a box's text as Ctrl+C copies it: caption, text, buttons, between rules.
std::string BoxCopy(const std::string& caption, const std::string& text, const std::string& buttons) {
  const std::string rule = "---------------------------\n";
  return rule + caption + "\n" + rule + text + "\n" + rule + buttons + "   \n" + rule;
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

// The value of a window property as xprop prints it ("NAME = value", or "NAME: window id #
// ..." for a window), "" when there is none. `of` names the window: {"-root"} or {"-id", id}.
std::string Property(const std::vector<std::string>& of, const std::string& name,
                     const std::vector<std::string>& environment) {
  std::vector<std::string> argv{"xprop", "-notype"};
  argv.insert(argv.end(), of.begin(), of.end());
  argv.push_back(name);
  const std::string output = RunCommand(argv, environment).output;
  if (output.rfind(name, 0) != 0 || output.find("not found") != std::string::npos) return {};
  std::string value = output.substr(name.size());
  value.erase(0, value.find_first_not_of(" =:"));
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// A property of numbers ("0x3, 0x26, 0x1e, 0x0, 0x0"), empty when there is none.
std::vector<unsigned long> Numbers(const std::string& value) {
  std::vector<unsigned long> numbers;
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t stop = value.find(',', start);
    if (stop == std::string::npos) stop = value.size();
    numbers.push_back(std::stoul(value.substr(start, stop - start), nullptr, 0));
    start = stop + 1;
  }
  return numbers;
}

// Debian's openbox on a display, with a home of its own so that no one's settings reach it.
// It announces itself on the root window before it has finished starting, and a window
// mapped in that moment is never managed; so it counts as ready once it has framed a probe
// window (xmessage's), made again until one is framed.
class Openbox {
public:
  Openbox(const std::string& display, const std::string& home)
      : environment_(EnvironmentWith({{"DISPLAY", display},
                                      {"HOME", home},
                                      {"XDG_CONFIG_HOME", home + "/config"},
                                      {"XDG_CACHE_HOME", home + "/cache"},
                                      {"XDG_DATA_HOME", home + "/data"}})) {
    MakeDirs(home);
    manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, environment_);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!FramesAProbe()) {
      if (manager_->Wait(0ms) || std::chrono::steady_clock::now() >= end)
        throw std::runtime_error("openbox did not start");
    }
  }
  ~Openbox() { manager_->Stop(); }
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;

private:
  bool FramesAProbe() const {
    if (Property({"-root"}, "_NET_SUPPORTING_WM_CHECK", environment_).empty()) {
      std::this_thread::sleep_for(50ms);
      return false;
    }
    ChildProcess probe({"xmessage", "-title", kProbeTitle, "probe"}, environment_);
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
      if (!Property({"-name", kProbeTitle}, "_NET_FRAME_EXTENTS", environment_).empty()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  static constexpr const char* kProbeTitle = "pellorin-openbox-probe";
  std::vector<std::string> environment_;
  std::optional<ChildProcess> manager_;
};

class XvfbRun : public ::testing::Test {
protected:
  XvfbRun() {
    MakeDirs(kit_);
    fs::copy_file(ProgramInBuild(), kit_ + "/Pellorin");
    MakeDirs(install_ + "/sollowen/data");
    MakeDirs(prefix_ + "/dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_ + "/dosdevices/c:");
    // A session of its own: the run lock of one test's program is none of another's.
    MakeDirs(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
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
                            {"XDG_RUNTIME_DIR", runtime_},
                            {"PELLORIN_GLYPH_REPORT", glyphReport_}});
  }

  // The program's report on the windows it showed: each of these was checked, and no character
  // of any window's texts was one that no font of the program can draw.
  void ExpectEveryTextDrawn(const std::vector<std::string>& windows) const {
    ASSERT_TRUE(FileExists(glyphReport_)) << "the program wrote no report on its windows' texts";
    const std::string report = ReadText(glyphReport_);
    for (const std::string& window : windows) {
      EXPECT_NE(report.find("checked " + window + "\n"), std::string::npos) << window << " not checked:\n" << report;
    }
    EXPECT_EQ(report.find("undrawn "), std::string::npos) << report;
  }

  CommandResult Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Environment());
  }

  // The id of the program's visible window with this caption, once it is there.
  std::optional<std::string> WaitForWindow(ChildProcess& program, const std::string& caption,
                                           std::chrono::milliseconds limit = 60s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      // A program that has ended shows nothing more; its status tells a crash from an exit.
      if (const std::optional<int> status = program.Wait(0ms)) {
        std::cerr << "the program ended (wait status " << *status << ") with no window \"" << caption << "\"\n";
        return std::nullopt;
      }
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

  // What the box shows, as Ctrl+C in it puts it on the display's clipboard; "" when nothing
  // came.
  std::string CopiedFrom(const std::string& box) const {
    Xdotool({"windowfocus", box});
    Xdotool({"key", "ctrl+c"});
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      const std::string text = RunCommand({InBuild("tests/ClipboardText")}, Environment()).output;
      if (!text.empty()) return text;
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }

  // Waits until the program has ended, and tells whether it ended with 0.
  static bool EndsWithZero(ChildProcess& program) {
    const std::optional<int> status = program.Wait(30s);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }

  // Every file below the folder with a digest of its content (0 for a folder), for "nothing
  // changed": a failure then lists names, never the bytes of a program.
  static std::map<std::string, std::size_t> Contents(const std::string& folder) {
    std::map<std::string, std::size_t> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string name = fs::relative(entry.path(), folder).string();
      contents[name] = entry.is_regular_file() ? std::hash<std::string>{}(ReadText(entry.path().string())) : 0;
    }
    return contents;
  }

  TempDir root_;
  std::string glyphReport_ = root_ / "glyphs.txt";
  std::string kit_ = root_ / "kit";
  std::string prefix_ = root_ / "prefix";
  std::string install_ = root_ / "prefix/drive_c/Games/Quiveran";
  std::string runtime_ = root_ / "runtime";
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

// A whole run: the installation names C:\\Games\\Quiveran\\, the items archive at (1, 1) with an
// old configuration file beside it; the kit holds a loose file, a plain folder (a hidden file
// in it too) and an items patch in two steps that replaces one member and adds two.
class XvfbKitRun : public XvfbRun {
protected:
  XvfbKitRun() {
    WriteRegistry(R"("workpath"="C:\\Games\\Quiveran\\")");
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
    if (!image || !image->WriteFile(archivePath_)) throw std::runtime_error("cannot write the archive");
    WriteFile(install_ + "/sollowen/config.ini", "[old]");

    WriteFile(kit_ + "/readme.txt", "What is new");
    WriteFile(kit_ + "/sollowen/config.ini", "[new]");
    WriteFile(kit_ + "/sollowen/.hidden.cfg", "hidden but copied");
    std::vector<PackageEntry> entries(3);
    entries[0] = {"data/sword.txt", swordStored_, 1, static_cast<std::uint32_t>(sword_.size()), 1, 2};
    entries[1] = {"data/potion.txt", potion_, 0, static_cast<std::uint32_t>(potion_.size()), 1, 3};
    entries[2] = {"data/map.bin", mapStored_, 1, static_cast<std::uint32_t>(map_.size()), 1, 3};
    MakeDirs(kit_ + "/itemspatch");
    WritePatchPackage(kit_ + "/itemspatch/", "items.rpq", 1, 3, entries);
  }

  void ExpectTheKitInstalled() const {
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
    ASSERT_EQ(archive.Open(archivePath_), RPQ_OK);
    std::uint32_t major = 0, minor = 0;
    archive.GetVersion(major, minor);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 3u);
    EXPECT_EQ(ReadMember(archive, "data/sword.txt"), sword_);
    EXPECT_EQ(ReadMember(archive, "data/shield.txt"), AsBytes("a shield that stays"));
    EXPECT_EQ(ReadMember(archive, "data/potion.txt"), potion_);
    EXPECT_EQ(ReadMember(archive, "DATA/MAP.BIN"), map_);
    const RPQBlockEntry* added = archive.FindBlock("data/map.bin");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->versionMinor, 3u);
    EXPECT_TRUE(added->IsCompressed());
  }

  // Clicks OK, which sits at (328, 240) and is 73 x 25 pixels.
  void ClickOk(const std::string& main) const { Xdotool({"mousemove", "--window", main, "364", "252", "click", "1"}); }

  // Answers the completion box with Return; the program then ends with 0.
  void AnswerTheCompletionBox(ChildProcess& program, const std::string& box) const {
    EXPECT_EQ(CopiedFrom(box), BoxCopy("Quiveran更新", "檔案更新完成!", "確定"));
    PressReturnIn(box);
    EXPECT_TRUE(EndsWithZero(program)) << "the program did not end with 0";
  }

  const std::string archivePath_ = install_ + "/sollowen/data/items.rpq";
  const Bytes sword_ = AsBytes("a sharper sword, longer than the old one");
  const Bytes potion_ = AsBytes("potion");
  const Bytes map_ = AsBytes(std::string(3000, 'm'));
  // The package's entries point into these.
  const Bytes swordStored_ = Compressed(sword_);
  const Bytes mapStored_ = Compressed(map_);
};

TEST_F(XvfbKitRun, OkInstallsTheKitAndTheCompletionBoxEndsTheProgram) {
  ChildProcess program({kit_ + "/Pellorin"}, Environment());
  const std::optional<std::string> main = WaitForWindow(program, "Quiveran PatchKit");
  ASSERT_TRUE(main) << "the main window did not appear";
  ClickOk(*main);
  const std::optional<std::string> box = WaitForWindow(program, "Quiveran更新");
  ASSERT_TRUE(box) << "no completion box";
  AnswerTheCompletionBox(program, *box);
  ExpectTheKitInstalled();
  ExpectEveryTextDrawn({"Quiveran PatchKit", "檔案正在更新中,請等待...", "Quiveran更新"});
}

TEST_F(XvfbKitRun, AProgramStartedThroughALinkTakesTheLinksFolderForTheKit) {
  // The program's own folder, with files of its own that are not the kit's.
  const std::string build = root_ / "build";
  MakeDirs(build);
  fs::copy_file(ProgramInBuild(), build + "/Pellorin");
  WriteFile(build + "/libpellorin_app.a", "not the kit's");
  WriteFile(build + "/cmake_install.cmake", "not the kit's");
  fs::remove(kit_ + "/Pellorin");
  fs::create_symlink(build + "/Pellorin", kit_ + "/Pellorin");
  // Started by its path through the link, and by a relative path from the kit.
  const std::vector<std::vector<std::string>> starts = {
      {kit_ + "/Pellorin"},
      {"sh", "-c", "cd \"$0\" && exec ./Pellorin", kit_},
  };
  for (const std::vector<std::string>& argv : starts) {
    SCOPED_TRACE(argv.back());
    ChildProcess program(argv, Environment());
    const std::optional<std::string> main = WaitForWindow(program, "Quiveran PatchKit");
    ASSERT_TRUE(main) << "the main window did not appear";
    ClickOk(*main);
    const std::optional<std::string> box = WaitForWindow(program, "Quiveran更新");
    ASSERT_TRUE(box) << "no completion box";
    AnswerTheCompletionBox(program, *box);
    ExpectTheKitInstalled();
    // Hidden in the installation, the copy would not be replaced by the next start.
    fs::remove(install_ + "/sollowen/.hidden.cfg");
  }
}

// A second start while the first runs: its box says so, and once answered the first run's
// window comes to the front; the second ends with 0 having changed nothing, and the first
// goes on to run the kit.
TEST_F(XvfbKitRun, ASecondStartSaysTheProgramRunsAndEndsChangingNothing) {
  ChildProcess first({kit_ + "/Pellorin"}, Environment());
  const std::optional<std::string> main = WaitForWindow(first, "Quiveran PatchKit");
  ASSERT_TRUE(main) << "the main window did not appear";
  const std::map<std::string, std::size_t> kitBefore = Contents(kit_), prefixBefore = Contents(prefix_);
  const std::string request = runtime_ + "/Pellorin.front";
  ASSERT_TRUE(FileExists(request));
  const auto asked = fs::last_write_time(request);

  ChildProcess second({kit_ + "/Pellorin"}, Environment());
  const std::optional<std::string> box = WaitForWindow(second, "Quiveran更新");
  ASSERT_TRUE(box) << "the second start showed no box";
  EXPECT_FALSE(WaitForWindow(second, "Quiveran PatchKit", 0ms)) << "the second start opened a main window";
  EXPECT_EQ(CopiedFrom(*box), BoxCopy("Quiveran更新", std::string(messages::kAlreadyRunning), "確定"));
  PressReturnIn(*box);
  EXPECT_TRUE(EndsWithZero(second)) << "the second start did not end with 0";
  // The first run was asked to the front, and its window is the one that has the keyboard.
  EXPECT_NE(fs::last_write_time(request), asked);
  // A loaded machine (the sanitizer build, every test at once) takes its time over the watch.
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (Xdotool({"getwindowfocus"}).output != *main + "\n" && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Xdotool({"getwindowfocus"}).output, *main + "\n");
  EXPECT_EQ(Contents(kit_), kitBefore);
  EXPECT_EQ(Contents(prefix_), prefixBefore);

  ClickOk(*main);
  const std::optional<std::string> done = WaitForWindow(first, "Quiveran更新");
  ASSERT_TRUE(done) << "no completion box";
  AnswerTheCompletionBox(first, *done);
  ExpectTheKitInstalled();
}

// The motif hints' fields: flags, then functions and decorations, each valid when its flag
// is set.
constexpr unsigned long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned long kFunctionAll = 1, kFunctionMove = 4, kFunctionMinimize = 8, kFunctionMaximize = 16,
                        kFunctionClose = 32;
constexpr unsigned long kDecorAll = 1, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64;

// The same run under openbox, which frames each window and says in its properties what it
// lets the user do with it.
class XvfbKitRunUnderOpenbox : public XvfbKitRun {
protected:
  std::string Property(const std::string& window, const std::string& name) const {
    return pellorin::test::Property({"-id", window}, name, Environment());
  }

  // Waits until openbox has framed the window and published what it allows.
  bool Managed(const std::string& window) const {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (Property(window, "_NET_FRAME_EXTENTS").empty() || Property(window, "_NET_WM_ALLOWED_ACTIONS").empty()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // What the window asks of its title bar (the motif hints) and what openbox gave it: a title
  // bar on a frame that is never maximised nor resized, with the close box and the system
  // menu only when the window has them, and no minimise or maximise box in any case.
  void ExpectTitleBar(const std::string& window, bool closeBox) const {
    ASSERT_TRUE(Managed(window));
    const std::vector<unsigned long> motif = Numbers(Property(window, "_MOTIF_WM_HINTS"));
    ASSERT_GE(motif.size(), 3u);
    ASSERT_NE(motif[0] & kMotifFunctions, 0u);
    EXPECT_EQ(motif[1] & (kFunctionAll | kFunctionMinimize | kFunctionMaximize), 0u);
    EXPECT_NE(motif[1] & kFunctionMove, 0u);
    EXPECT_EQ((motif[1] & kFunctionClose) != 0, closeBox);
    if ((motif[0] & kMotifDecorations) != 0) {
      EXPECT_EQ(motif[2] & (kDecorAll | kDecorMinimize | kDecorMaximize), 0u);
      EXPECT_NE(motif[2] & kDecorTitle, 0u);
      EXPECT_EQ((motif[2] & kDecorMenu) != 0, closeBox);
    }
    const std::vector<unsigned long> extents = Numbers(Property(window, "_NET_FRAME_EXTENTS"));
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], extents[3]) << "no title bar";
    const std::string allowed = Property(window, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(allowed.find("_NET_WM_ACTION_MOVE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << allowed;
  }

  // openbox offers a minimise button whatever the hints say: pressed, the window is shown
  // again. Watches the window's state as openbox sets it: Normal, then Iconic and Normal
  // again. xprop reads the state when told of a change, so a quick return may show as Normal
  // twice; what counts is two changes that end in Normal.
  bool ComesBackWhenMinimised(const std::string& window) const {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    ChildProcess spy({"xprop", "-spy", "-id", window, "WM_STATE"}, Environment(), fds[1]);
    close(fds[1]);
    bool back = NextState(fds[0]) == "Normal";
    if (back) {
      Xdotool({"windowminimize", window});
      back = NextState(fds[0]) && NextState(fds[0]) == "Normal";
    }
    spy.Stop();
    close(fds[0]);
    return back;
  }

  // The state in the next WM_STATE that xprop prints.
  static std::optional<std::string> NextState(int fd) {
    const std::string label = "window state: ";
    while (const std::optional<std::string> line = ReadLine(fd, 20s)) {
      const std::size_t at = line->find(label);
      if (at != std::string::npos) return line->substr(at + label.size());
    }
    return std::nullopt;
  }

  Openbox openbox_{display_.name(), root_ / "openbox"};
};

TEST_F(XvfbKitRunUnderOpenbox, TitleBarsOfferWhatEachWindowHasAndTheRunCompletes) {
  ChildProcess program({kit_ + "/Pellorin"}, Environment());
  const std::optional<std::string> main = WaitForWindow(program, "Quiveran PatchKit");
  ASSERT_TRUE(main) << "the main window did not appear";
  ExpectTitleBar(*main, true);

  // The browse button sits at (400, 16) in the group box at (8, 168); Cancel of the chooser
  // at (224, 240), 57 x 25 pixels.
  Xdotool({"mousemove", "--window", *main, "440", "196", "click", "1"});
  const std::optional<std::string> chooser = WaitForWindow(program, "選擇資料夾");
  ASSERT_TRUE(chooser) << "the folder chooser did not appear";
  ExpectTitleBar(*chooser, true);
  Xdotool({"mousemove", "--window", *chooser, "252", "252", "click", "1"});
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (WaitForWindow(program, "選擇資料夾", 0ms) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(WaitForWindow(program, "選擇資料夾", 0ms)) << "the chooser did not close";

  ClickOk(*main);
  const std::optional<std::string> box = WaitForWindow(program, "Quiveran更新");
  ASSERT_TRUE(box) << "no completion box";
  const std::optional<std::string> progress = WaitForWindow(program, "檔案正在更新中,請等待...");
  ASSERT_TRUE(progress) << "the progress window is not there";
  ExpectTitleBar(*progress, false);
  EXPECT_TRUE(ComesBackWhenMinimised(*progress));

  AnswerTheCompletionBox(program, *box);
  ExpectTheKitInstalled();
  ExpectEveryTextDrawn({"Quiveran PatchKit", "選擇資料夾", "檔案正在更新中,請等待...", "Quiveran更新"});
}

// With no registry value the window offers C:\, which holds no sollowen folder: OK asks for the
// folder to be chosen with 瀏覽 and writes nothing, and the window stays until Cancel.
TEST_F(XvfbRun, OkOnAFolderThatIsNotTheGamesAsksForItAndWritesNothing) {
  WriteFile(kit_ + "/readme.txt", "What is new");
  WriteFile(kit_ + "/sollowen/config.ini", "[new]");
  const std::map<std::string, std::size_t> before = Contents(prefix_);
  ChildProcess program({kit_ + "/Pellorin"}, Environment());
  const std::optional<std::string> main = WaitForWindow(program, "Quiveran PatchKit");
  ASSERT_TRUE(main) << "the main window did not appear";
  Xdotool({"mousemove", "--window", *main, "364", "252", "click", "1"});
  const std::optional<std::string> box = WaitForWindow(program, "請注意");
  ASSERT_TRUE(box) << "no box";
  EXPECT_EQ(CopiedFrom(*box), BoxCopy("請注意", messages::NotAnInstallation("C:\\"), "確定"));
  PressReturnIn(*box);
  EXPECT_FALSE(program.Wait(1s)) << "the program ended";
  EXPECT_TRUE(WaitForWindow(program, "Quiveran PatchKit", 0ms));
  EXPECT_FALSE(WaitForWindow(program, "檔案正在更新中,請等待...", 0ms)) << "a run began";
  EXPECT_EQ(Contents(prefix_), before);
  // Cancel sits at (408, 240) and is 73 x 25 pixels.
  Xdotool({"mousemove", "--window", *main, "444", "252", "click", "1"});
  EXPECT_TRUE(EndsWithZero(program));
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
