// rpq apply-kit: the program's whole run without windows. The same kit walk and patch
// application, hosted on the console: progress on standard error, message boxes as lines
// there, Ctrl-C as the Cancel button.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "Commands.h"
#include "ConsoleHost.h"
#include "Errors.h"
#include "patch/KitWalk.h"
#include "patch/Messages.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

struct ApplyKitOptions {
  std::string kit;
  std::string install;
};

int RunApplyKit(const ApplyKitOptions& options) {
  std::error_code error;
  if (!std::filesystem::is_directory(ToHostPath(options.kit), error)) {
    throw Failure(options.kit, error ? "cannot read the kit folder: " + error.message() : "not a folder");
  }
  ProgressDisplay display(std::cerr, ::isatty(STDERR_FILENO) == 1);
  // The installation folder text as the folder chooser leaves it: the folder and one
  // separator.
  ConsoleHost host(WithTrailingSeparator(options.kit), ChosenFolderText(options.install), display);
  host.SetAbortRequested(false);
  const KitWalkReport report = RunPatchKit(host);
  if (host.AbortRequested()) return kExitFailure;
  if (!report.failedCopies.empty()) {
    host.MessageBox(FailedCopiesMessage(report), std::string(messages::kRunCaption), MB_ICONWARNING);
    return kExitFailure;
  }
  host.MessageBox(std::string(messages::kRunCompleted), std::string(messages::kRunCaption), MB_OK);
  return kExitOk;
}

}  // namespace

void AddApplyKitCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<ApplyKitOptions>();
  CLI::App* command = app.add_subcommand(
      "apply-kit",
      "Run the patch kit KIT on the installation folder INSTALL without windows (Ctrl-C stops it like Cancel)");
  command->add_option("KIT", options->kit, "The patch kit folder")->required();
  command->add_option("INSTALL", options->install, "The game's installation folder")->required();
  command->callback([options, &chosen] { chosen = [options] { return RunApplyKit(*options); }; });
}

}  // namespace pellorin::rpq
