// rpq extract: members as files below a folder. A member name's "\" (or "/", as typed on the
// host) separates folders; a name that could lead outside the folder, or that the host would
// write elsewhere than it says, is refused and the member left out. So is a member that would
// land on the file another member of the run was written to (on Windows, names that differ
// in letter case only), naming both.
#include <iostream>
#include <map>
#include <memory>

#include "ArchiveReader.h"
#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Interrupt.h"
#include "MemberPath.h"
#include "OutputFolder.h"
#include "ShownText.h"

namespace pellorin::rpq {

namespace {

struct ExtractOptions {
  std::string archive;
  std::vector<std::string> names;
  std::string folder;  // "" is the current folder
};

int RunExtract(const ExtractOptions& options) {
  ArchiveReader reader(options.archive);
  const std::vector<std::string> names = options.names.empty() ? reader.ListedNames() : options.names;
  if (options.names.empty() && reader.ListFile() == nullptr) {
    std::cerr << "rpq: note: " << Quoted(reader.Path()) << " has no list file; name the members to extract\n";
  }
  OutputFolder output(options.folder);

  std::size_t written = 0;
  std::size_t failed = 0;
  // The files written so far, and the name of the member each holds.
  std::map<OutputFolder::FileKey, std::string> landed;
  const InterruptCatcher interrupt;
  for (const std::string& name : names) {
    if (interrupt.Interrupted()) break;
    try {
      const auto refuse = [&](const std::string& problem) {
        throw Failure(reader.Path(), "member " + QuotedName(name) + " not extracted: " + problem);
      };
      if (auto problem = MemberPathProblem(name)) refuse(*problem);
      const std::vector<std::string> parts = MemberPathParts(name);
      if (auto problem = OutputFolder::NameProblem(parts)) refuse(*problem);
      // The archive's names use "\"; a name typed with "/" means the same member.
      const std::string member = MemberNameOf(name);
      if (const auto there = output.Existing(parts)) {
        const auto earlier = landed.find(*there);
        if (earlier != landed.end() && earlier->second != member)
          refuse("it would land on the file of member " + QuotedName(earlier->second) + ", extracted before it");
      }
      const MemberBytes bytes = reader.ReadMember(member);
      landed[output.WriteFile(parts, bytes.Span())] = member;
      ++written;
    } catch (const Failure& error) {
      std::cerr << "rpq: " << EscapedText(error.what()) << '\n';
      ++failed;
    }
  }
  std::cout << "extracted " << written << " member(s) into "
            << (output.Path().empty() ? "the current folder" : Quoted(output.Path()));
  if (failed != 0) std::cout << "; " << failed << " not extracted";
  if (interrupt.Interrupted()) std::cout << "; interrupted, " << names.size() - written - failed << " left out";
  std::cout << '\n';
  return failed == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddExtractCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* command = app.add_subcommand(
      "extract",
      "Write members as files below DIR (\\ or / in a name separates folders); names that would leave DIR are refused");
  command->add_option("ARCHIVE", options->archive, "The archive")->required();
  command->add_option("NAME", options->names, "Members to extract (default: every member the list file names)");
  command
      ->add_option("-C,--directory", options->folder,
                   "The folder to write into (default: the current folder; created when a member is written)")
      ->type_name("DIR");
  SetHelpFooter(*command, "rpq extract game/sollowen/data/items.rpq -C out\n",
                "a member was not extracted (each is named, with the reason), or the archive cannot be read");
  command->callback([options, &chosen] { chosen = [options] { return RunExtract(*options); }; });
}

}  // namespace pellorin::rpq
