// rpq verify: every invariant of the format, every member's data inside the file, every
// compressed member decompressing to exactly its plain size.
#include <iostream>
#include <memory>

#include "ArchiveReader.h"
#include "ArchiveSoundness.h"
#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Json.h"
#include "ShownText.h"
#include "archive/RPQ.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

struct VerifyOptions {
  std::string archive;
  bool json = false;
};

std::vector<std::string> Problems(const std::string& path) {
  const PathLook there = LookAtPath(ToHostPath(path), Links::Followed);
  if (there.kind != PathKind::File) {
    throw Failure(path, SomethingThere(there) ? "not a file" : "cannot open the archive: " + there.reason);
  }
  // An update that was cut short (its journal lies beside the archive) is rolled back, or a
  // journal of another file set aside, by an Open, as the patch application's own Open would:
  // what is checked is that archive.
  if (JournalLeftBeside(path)) {
    RPQ().Open(path);
    if (std::optional<std::string> journal = JournalLeftBeside(path)) throw Failure(path, *journal);
  }
  return SoundnessProblems(path);
}

int RunVerify(const VerifyOptions& options) {
  const std::vector<std::string> problems = Problems(options.archive);
  if (options.json) {
    JsonWriter json(std::cout);
    json.BeginObject()
        .NameField("archive", OneSeparator(options.archive))
        .Field("sound", problems.empty())
        .Key("problems")
        .BeginArray();
    for (const std::string& problem : problems) json.String(problem);
    json.EndArray().EndObject();
  } else if (problems.empty()) {
    std::cout << Quoted(options.archive) << ": sound\n";
  } else {
    for (const std::string& problem : problems)
      std::cout << Quoted(options.archive) << ": " << EscapedText(problem) << '\n';
  }
  if (problems.empty()) return kExitOk;
  std::cerr << "rpq: " << Quoted(options.archive) << ": " << problems.size()
            << " problem(s) found, the first: " << EscapedText(problems.front()) << '\n';
  return kExitFailure;
}

}  // namespace

void AddVerifyCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<VerifyOptions>();
  CLI::App* command = app.add_subcommand(
      "verify", "Check every invariant of the format and every member's data; exit 1 naming the first problems");
  command->add_option("ARCHIVE", options->archive, "The archive")->required();
  command->add_flag("--json", options->json, "Print one JSON object");
  SetHelpFooter(*command, "rpq verify game/sollowen/data/items.rpq\n",
                "the archive is not sound (each problem is listed), or cannot be read");
  command->callback([options, &chosen] { chosen = [options] { return RunVerify(*options); }; });
}

}  // namespace pellorin::rpq
