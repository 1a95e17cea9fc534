// rpq: RPQ archives, patch packages and patch kits from a terminal or a script.
// Exit codes: 0 done, 1 a failure (the message names the file and the reason), 2 a usage
// error (a one-line reason).
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "HostFacts.h"

using namespace pellorin::rpq;

int main(int argc, char** argv) {
  PrepareStandardStreams();
  CLI::App app("RPQ archives, patch packages and patch kits of Quiveran", "rpq");
  app.set_version_flag("--version", std::string("rpq ") + PELLORIN_VERSION);
  app.require_subcommand(1);
  app.fallthrough(false);

  CommandAction chosen;
  AddInfoCommand(app, chosen);
  AddListCommand(app, chosen);
  AddExtractCommand(app, chosen);
  AddVerifyCommand(app, chosen);
  AddCreateCommand(app, chosen);
  AddPackCommand(app, chosen);
  AddApplyKitCommand(app, chosen);
  AddKitCommand(app, chosen);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    const auto named = app.get_subcommands();
    if (named.empty() && argc > 1 && argv[1][0] != '-') {
      std::cerr << "rpq: unknown command \"" << argv[1] << "\" (see rpq --help)\n";
      return kExitUsage;
    }
    // The innermost command that was named, for its own help.
    std::string help = "rpq";
    for (std::vector<CLI::App*> at = named; !at.empty(); at = at.front()->get_subcommands())
      help += " " + at.front()->get_name();
    help += " --help";
    std::cerr << "rpq: " << error.what() << " (see " << help << ")\n";
    return kExitUsage;
  }

  try {
    return chosen();
  } catch (const UsageError& error) {
    std::cerr << "rpq: " << error.what() << '\n';
    return kExitUsage;
  } catch (const std::bad_alloc&) {  // a file or member too large to hold, say: never the disk's fault
    std::cerr << "rpq: not enough free memory; close other programs and run again\n";
    return kExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "rpq: " << error.what() << '\n';
    return kExitFailure;
  }
}
