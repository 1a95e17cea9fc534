// The reading commands of rpq and an update of the same archive, in two processes. A reader
// stalled at each of its reads while an update runs whole: the update is refused, naming a
// reader, and the reader sees the archive as it was. An update stalled at each of its reads
// and changes while rpq extract runs whole: every file extracted is a member as it was or as
// the update makes it, or the extract refuses, saying that the archive is being updated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"
#include "common/ChildRun.h"
#include "common/Compressed.h"
#include "common/RecordingHost.h"
#include "common/StallingEvents.h"
#include "patch/ApplyPatch.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"

namespace pellorin::test {
namespace {

const char* const kMembers[] = {"a.txt", "b.txt", "c.txt"};

Bytes OldContent(const std::string& name) { return Bytes(600, static_cast<std::uint8_t>(name[0])); }
Bytes NewContent(const std::string& name) { return Bytes(600, static_cast<std::uint8_t>(name[0] - 'a' + 'A')); }

// What the update reported (a child's exit status).
enum Report { kUpdated = 0, kBeingRead = 1, kInUse = 2, kOther = 3 };

int ReportOf(const RecordingHost& host) {
  if (host.messages.empty()) return kUpdated;
  if (host.messages == std::vector<std::string>{std::string(messages::kArchiveBeingRead)}) return kBeingRead;
  if (host.messages == std::vector<std::string>{std::string(messages::kArchiveInUse)}) return kInUse;
  return kOther;
}

// The kit folder args[0] applied to the installation folder args[1].
int ApplyKit(const std::string& kitDir, const std::string& installDir) {
  RecordingHost host;
  host.kitDir = kitDir;
  host.installDir = installDir;
  ApplyArchivePatch(host, "itemspatch");
  return ReportOf(host);
}

const ChildBodyRegistration update("RpqReadRace.Update",
                                   [](const std::vector<std::string>& args) { std::_Exit(ApplyKit(args[0], args[1])); });

// An archive of members stored as they are, and a package that replaces each in place with a
// shorter compressed form: a reader that read the old tables over the new bytes would write
// neither the old member nor the new.
class ReadRaceScene {
public:
  ReadRaceScene() {
    MakeDirs(dir / "install/sollowen/data");
    ArchivePlan plan;
    plan.versionMajor = plan.versionMinor = 1;
    for (const char* name : kMembers) {
      ArchiveMember m;
      m.name = name;
      m.content = OldContent(name);
      m.versionMajor = m.versionMinor = 1;
      plan.members.push_back(m);
    }
    const auto image = BuildArchive(plan);
    EXPECT_TRUE(image && image->WriteFile(ArchivePath()));
    before = ReadFile(ArchivePath());

    std::vector<Bytes> stored;
    for (const char* name : kMembers) stored.push_back(Compressed(NewContent(name)));
    std::vector<PackageEntry> entries;
    for (std::size_t i = 0; i < stored.size(); ++i) entries.push_back({kMembers[i], stored[i], 1, 600, 1, 2});
    MakeDirs(dir / "kit/itemspatch");
    WritePatchPackage(dir / "kit/itemspatch/", "items.rpq", 1, 2, entries);
  }

  std::string ArchivePath() const { return dir / "install/sollowen/data/items.rpq"; }
  void PutBack() const { WriteFile(ArchivePath(), before); }
  int ApplyHere() const { return ApplyKit(dir / "kit/", dir / "install/"); }
  int ApplyInChild() const {
    return ExitCodeOfArmedChild({WriteFault::Kind::Count}, "RpqReadRace.Update", {dir / "kit/", dir / "install/"});
  }
  // A fresh folder to extract into.
  std::string OutFolder() const {
    std::filesystem::remove_all(dir / "out");
    return dir / "out";
  }

  TempDir dir;
  Bytes before;
};

// Each member's file below folder, if there, is the member as it was or as the package makes it;
// the number of files there.
int ExpectWholeMembers(const std::string& folder) {
  int found = 0;
  for (const char* name : kMembers) {
    const std::string file = folder + "/" + name;
    if (!FileExists(file)) continue;
    ++found;
    const Bytes content = ReadFile(file);
    EXPECT_TRUE(content == OldContent(name) || content == NewContent(name)) << name << " is neither member";
  }
  return found;
}

// A reading command run in this process, with what it printed.
ProgramResult RunReaderHere(const std::vector<std::string>& args) {
  CLI::App app;
  rpq::CommandAction chosen;
  rpq::AddInfoCommand(app, chosen);
  rpq::AddListCommand(app, chosen);
  rpq::AddExtractCommand(app, chosen);
  rpq::AddVerifyCommand(app, chosen);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
  app.parse(reversed);
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
  ProgramResult result;
  try {
    result.exitCode = chosen();
  } catch (const std::exception& error) {
    err << "rpq: " << error.what() << '\n';
    result.exitCode = rpq::kExitFailure;
  }
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(RpqReadRace, AnUpdateWhileAReaderStallsIsRefusedNamingTheReader) {
  ReadRaceScene scene;
  struct Reader {
    std::vector<std::string> args;  // after the archive
    const char* printed;
  };
  const Reader readers[] = {
      {{"info"}, "version      1.1"},
      {{"list"}, "member(s) listed"},
      {{"extract", "-C", ""}, "extracted 3 member(s)"},
      {{"verify"}, ": sound"},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE("rpq " + reader.args.front());
    std::vector<std::string> args{reader.args.front(), scene.ArchivePath()};
    args.insert(args.end(), reader.args.begin() + 1, reader.args.end());
    const bool extracts = args.size() > 2;
    if (extracts) args.back() = scene.OutFolder();

    // The reads of a whole run, counted by a stall that never comes.
    scene.PutBack();
    StallingEvents counter(StallOn::Read, 0, [] {});
    {
      const InstalledEvents installed(counter);
      ASSERT_EQ(RunReaderHere(args).exitCode, 0);
    }
    ASSERT_GE(counter.steps, 3u);

    for (std::uint64_t point = 1; point <= counter.steps; ++point) {
      SCOPED_TRACE("stalled at read " + std::to_string(point));
      scene.PutBack();
      if (extracts) args.back() = scene.OutFolder();
      int report = -1;
      StallingEvents events(StallOn::Read, point, [&] { report = scene.ApplyInChild(); });
      ProgramResult run;
      {
        const InstalledEvents installed(events);
        run = RunReaderHere(args);
      }
      EXPECT_EQ(report, kBeingRead);
      EXPECT_TRUE(ReadFile(scene.ArchivePath()) == scene.before) << "the archive changed";
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_NE(run.out.find(reader.printed), std::string::npos) << run.out;
      if (extracts) {
        EXPECT_EQ(ExpectWholeMembers(args.back()), 3);
        for (const char* name : kMembers)
          EXPECT_TRUE(ReadFile(args.back() + "/" + name) == OldContent(name)) << name << " is not the old member";
      }
    }
  }
}

TEST(RpqReadRace, AnExtractWhileAnUpdateStallsSeesWholeMembersOrRefuses) {
  ReadRaceScene scene;
  ASSERT_EQ(scene.ApplyHere(), kUpdated);
  const Bytes after = ReadFile(scene.ArchivePath());

  for (const StallOn on : {StallOn::Read, StallOn::Change}) {
    scene.PutBack();
    StallingEvents counter(on, 0, [] {});
    {
      const InstalledEvents installed(counter);
      ASSERT_EQ(scene.ApplyHere(), kUpdated);
    }
    for (std::uint64_t point = 1; point <= counter.steps; ++point) {
      SCOPED_TRACE(std::string(on == StallOn::Read ? "update stalled at read " : "update stalled at change ") +
                   std::to_string(point));
      scene.PutBack();
      const std::string out = scene.OutFolder();
      RpqResult extract;
      StallingEvents events(on, point, [&] { extract = RunRpq({"extract", scene.ArchivePath(), "-C", out}); });
      int report;
      {
        const InstalledEvents installed(events);
        report = scene.ApplyHere();
      }
      EXPECT_EQ(report, kUpdated);
      EXPECT_TRUE(ReadFile(scene.ArchivePath()) == after) << "the archive is not the package applied";
      const int files = ExpectWholeMembers(out);
      if (extract.exitCode == 0) {
        EXPECT_EQ(files, 3) << extract.out;
      } else {
        EXPECT_EQ(extract.exitCode, 1);
        // Said alike whether the update's journal is there yet or not.
        EXPECT_NE(extract.err.find("another program"), std::string::npos) << extract.err;
        EXPECT_NE(extract.err.find("updating the archive"), std::string::npos) << extract.err;
        EXPECT_EQ(files, 0);
      }
    }
  }
}

}  // namespace
}  // namespace pellorin::test
