// rpq status: the archives of the target table that an installation holds, each with its
// version pair, the journals that lie beside it and, asked, whether it verifies. It writes
// nothing: an update cut short is reported, never rolled back.
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "ArchiveSoundness.h"
#include "Arguments.h"
#include "Commands.h"
#include "Errors.h"
#include "InstallCheck.h"
#include "Json.h"
#include "archive/ArchiveReadingHold.h"
#include "archive/BelievedHeader.h"
#include "archive/JournalFormat.h"
#include "archive/JournalRecovery.h"
#include "patch/ApplyPatch.h"
#include "platform/FindFile.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

struct StatusOptions {
  std::string install;
  bool verify = false;
  bool json = false;
};

// More set-aside journals than this beside one archive are not looked for.
constexpr unsigned kSetAsideLooked = 1000;

struct ArchiveStatus {
  std::string subpath;  // below the installation folder
  std::string path;
  std::optional<VersionPair> version;  // when the header can be believed
  std::optional<std::string> journal;  // an update's journal beside it
  bool underWay = false;               // that update holds the archive still
  std::vector<std::string> setAside;   // journals set aside beside it
  bool verified = false;               // --verify ran
  std::vector<std::string> problems;   // what --verify found
};

ArchiveStatus StatusOf(const std::string& install, std::string_view subpath, bool verify) {
  ArchiveStatus status;
  status.subpath = "sollowen\\" + std::string(subpath);
  status.path = JoinPath(install, status.subpath);
  if (const std::optional<RPQHeader> header = ReadBelievedHeader(status.path))
    status.version = VersionPair{header->versionMajor, header->versionMinor};
  const std::string journal = JournalPathFor(status.path);
  if (JournalLiesAt(journal)) {
    status.journal = journal;
    // Held by its update: under way. Otherwise it was cut short, and is still to be rolled back.
    const ArchiveReadingHold hold(status.path);
    status.underWay = hold.Opened() && !hold.Held();
  }
  for (unsigned n = 1; n <= kSetAsideLooked && JournalLiesAt(SetAsideJournalPath(journal, n)); ++n)
    status.setAside.push_back(SetAsideJournalPath(journal, n));
  if (!verify) return status;
  status.verified = true;
  if (status.journal) {
    // The check would read an archive that its journal is still to roll back.
    status.problems.push_back(
        status.underWay ? "not verified: " + std::string(kUpdateUnderWay)
                        : "not verified: an update was cut short; rpq verify or the next run rolls it back first");
    return status;
  }
  try {
    status.problems = SoundnessProblems(status.path);
  } catch (const Failure& failure) {
    status.problems.push_back(failure.what());
  }
  return status;
}

// The table's archives that the installation holds, each once, in the table's order.
std::vector<ArchiveStatus> StatusesOf(const std::string& install, bool verify) {
  std::vector<ArchiveStatus> found;
  std::set<std::string_view> seen;
  for (const PatchTarget& target : PatchTargets()) {
    if (!seen.insert(target.archiveSubpath).second) continue;
    if (!FileExists(JoinPath(install, "sollowen\\" + std::string(target.archiveSubpath)))) continue;
    found.push_back(StatusOf(install, target.archiveSubpath, verify));
  }
  return found;
}

void PrintText(const std::string& install, const std::vector<ArchiveStatus>& statuses) {
  if (statuses.empty()) std::cout << Quoted(install) << ": holds no archive that a kit can patch\n";
  for (const ArchiveStatus& s : statuses) {
    std::cout << Quoted(s.path) << ": "
              << (s.version    ? "version " + FormatVersionPair(*s.version)
                  : s.underWay ? std::string("version unknown while an update is under way")
                  : s.journal  ? std::string("version unknown until the update cut short is rolled back")
                               : std::string("version unknown: the header cannot be read as an archive's"))
              << '\n';
    if (s.journal)
      std::cout << "  journal " << Quoted(*s.journal)
                << (s.underWay ? ": an update is under way\n"
                               : ": an update was cut short; rpq verify or the next run rolls it back\n");
    for (const std::string& aside : s.setAside)
      std::cout << "  set aside " << Quoted(aside) << ": a journal made for another file, never applied\n";
    if (!s.verified) continue;
    if (s.problems.empty()) std::cout << "  sound\n";
    for (const std::string& problem : s.problems) std::cout << "  " << problem << '\n';
  }
}

void PrintJson(const std::string& install, const std::vector<ArchiveStatus>& statuses, bool verify) {
  JsonWriter json(std::cout);
  json.BeginObject().NameField("installation", install).Key("archives").BeginArray();
  for (const ArchiveStatus& s : statuses) {
    json.BeginObject().Field("target", s.subpath).NameField("archive", s.path).Key("version");
    if (s.version) json.String(FormatVersionPair(*s.version));
    else json.Null();
    json.Key("journal");
    if (s.journal) json.String(*s.journal);
    else json.Null();
    json.Field("updateUnderWay", s.underWay);
    json.Key("setAside").BeginArray();
    for (const std::string& aside : s.setAside) json.String(aside);
    json.EndArray();
    if (verify) {
      json.Field("sound", s.problems.empty()).Key("problems").BeginArray();
      for (const std::string& problem : s.problems) json.String(problem);
      json.EndArray();
    }
    json.EndObject();
  }
  json.EndArray().EndObject();
}

int RunStatus(const StatusOptions& options) {
  const std::string install = ChosenInstallDir(options.install, std::cerr, "rpq status INSTALL");
  CheckInstallFolder(install);
  const std::vector<ArchiveStatus> statuses = StatusesOf(install, options.verify);
  if (options.json) PrintJson(install, statuses, options.verify);
  else PrintText(install, statuses);
  for (const ArchiveStatus& s : statuses) {
    if (!s.problems.empty()) return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

void AddStatusCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<StatusOptions>();
  CLI::App* command = app.add_subcommand(
      "status", "List the archives a kit can patch in INSTALL: version, journals beside them, and (--verify) soundness");
  command->add_option("INSTALL", options->install,
                      "The game's installation folder (default: the one the registry names, as the program takes it)");
  command->add_flag("--verify", options->verify, "Check each archive as rpq verify does; exit 1 when one is not sound");
  command->add_flag("--json", options->json, "Print one JSON object");
  command->footer(
      "Writes nothing: an update cut short is reported, not rolled back.\n\n"
      "Example: rpq status ~/.wine/drive_c/Quiveran --verify\n\n"
      "Exit codes: 0 listed (with --verify: every archive sound), 1 an archive not sound or the folder unusable, "
      "2 a usage error");
  command->callback([options, &chosen] { chosen = [options] { return RunStatus(*options); }; });
}

}  // namespace pellorin::rpq
