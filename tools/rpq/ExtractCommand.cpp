// rpq extract: members as files below a folder. A member name's "\" (or "/", as typed on the
// host) separates folders; a name that could lead outside the folder is refused and the
// member left out.
#include <iostream>
#include <memory>

#include "ArchiveReader.h"
#include "Commands.h"
#include "Errors.h"
#include "MemberPath.h"
#include "OutputFolder.h"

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
  for (const std::string& name : names) {
    try {
      if (auto problem = MemberPathProblem(name)) {
        throw Failure(reader.Path(), "member " + Quoted(name) + " not extracted: " + *problem);
      }
      // The archive's names use "\"; a name typed with "/" means the same member.
      const MemberBytes bytes = reader.ReadMember(MemberNameOf(name));
      output.WriteFile(MemberPathParts(name), bytes.Span());
      ++written;
    } catch (const Failure& error) {
      std::cerr << "rpq: " << error.what() << '\n';
      ++failed;
    }
  }
  std::cout << "extracted " << written << " member(s) into "
            << (output.Path().empty() ? "the current folder" : Quoted(output.Path()));
  if (failed != 0) std::cout << "; " << failed << " not extracted";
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
  command->add_option("-C,--directory", options->folder, "The folder to write into (default: the current folder; created when a member is written)")
      ->type_name("DIR");
  command->callback([options, &chosen] { chosen = [options] { return RunExtract(*options); }; });
}

}  // namespace pellorin::rpq
