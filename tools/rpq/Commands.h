#pragma once
// The commands of rpq. Each Add...Command adds its subcommand to the program; when the
// arguments name it, chosen is set to the work to run once parsing has succeeded. The work
// returns the exit code, or throws UsageError or Failure (Errors.h).
#include <CLI/CLI.hpp>
#include <functional>

namespace pellorin::rpq {

using CommandAction = std::function<int()>;

void AddInfoCommand(CLI::App& app, CommandAction& chosen);
void AddListCommand(CLI::App& app, CommandAction& chosen);
void AddExtractCommand(CLI::App& app, CommandAction& chosen);
void AddVerifyCommand(CLI::App& app, CommandAction& chosen);
void AddCreateCommand(CLI::App& app, CommandAction& chosen);
void AddPackCommand(CLI::App& app, CommandAction& chosen);
void AddApplyKitCommand(CLI::App& app, CommandAction& chosen);
void AddKitCommand(CLI::App& app, CommandAction& chosen);
// "kit check", under the "kit" command that AddKitCommand added.
void AddKitCheckCommand(CLI::App& app, CommandAction& chosen);
void AddStatusCommand(CLI::App& app, CommandAction& chosen);

}  // namespace pellorin::rpq
