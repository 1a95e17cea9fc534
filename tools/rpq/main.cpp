// rpq: RPQ archives, patch packages and patch kits from a terminal or a script.
// Exit codes: 0 done, 1 a failure (the message names the file and the reason), 2 a usage
// error (a one-line reason), 130 Ctrl-C (Interrupt.h).
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "HostFacts.h"
#include "Interrupt.h"
#include "ShownText.h"

using namespace pellorin::rpq;

int main(int argc, char** argv) {
  PrepareStandardStreams();
  EndAtInterrupt();
  CLI::App app("RPQ archives, patch packages and patch kits of Quiveran", "rpq");
  app.set_version_flag("--version", std::string("rpq ") + PELLORIN_VERSION);
  app.require_subcommand(1);
  app.fallthrough(false);
  SetHelpFooter(app, "rpq kit init kit\nrpq apply-kit --dry-run kit game\n",
                "a failure: the message names the file and the reason");

  CommandAction chosen;
  AddInfoCommand(app, chosen);
  AddListCommand(app, chosen);
  AddExtractCommand(app, chosen);
  AddVerifyCommand(app, chosen);
  AddCreateCommand(app, chosen);
  AddPackCommand(app, chosen);
  AddApplyKitCommand(app, chosen);
  AddKitCommand(app, chosen);
  AddKitCheckCommand(app, chosen);
  AddStatusCommand(app, chosen);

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

  // A command that a Ctrl-C stopped has said so by now, whatever else it says.
  const auto ended = [](int code) { return InterruptCatcher::Noted() ? kExitInterrupted : code; };
  try {
    return ended(chosen());
  } catch (const UsageError& error) {
    std::cerr << "rpq: " << EscapedText(error.what()) << '\n';
    return ended(kExitUsage);
  } catch (const std::bad_alloc&) {  // a file or member too large to hold, say: never the disk's fault
    std::cerr << "rpq: not enough free memory; close other programs and run again\n";
    return ended(kExitFailure);
  } catch (const std::exception& error) {
    std::cerr << "rpq: " << EscapedText(error.what()) << '\n';
    return ended(kExitFailure);
  }
}
