// rpq apply-kit: the program's whole run without windows. The same kit walk and patch
// application, hosted on the console: progress on standard error, message boxes as lines
// there, Ctrl-C as the Cancel button; the summary on standard output.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "ConsoleHost.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "HostFacts.h"
#include "InstallCheck.h"
#include "KitReport.h"
#include "ShownText.h"
#include "patch/KitWalk.h"
#include "patch/RunEnd.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

struct ApplyKitOptions {
  std::string kit;
  std::string install;
  bool force = false;
  bool dryRun = false;
  bool json = false;
};

void PrintRun(const ApplyKitOptions& options, const KitRun& run) {
  if (options.json) PrintKitRunJson(std::cout, run);
  else PrintKitRun(std::cout, run);
}

int RunApplyKit(const ApplyKitOptions& options) {
  const std::string install = ChosenInstallDir(options.install, std::cerr, "rpq apply-kit KIT INSTALL");
  CheckKitAndInstall(options.kit, install, options.force);
  ProgressDisplay display(std::cerr, StandardErrorIsTerminal());
  // The installation folder text as the folder chooser leaves it: the folder and one
  // separator.
  ConsoleHost host(WithTrailingSeparator(options.kit), ChosenFolderText(install), display);
  KitRun run{options.kit, install, options.dryRun, false, {}};

  // The preview is the whole of a dry run, and gives a real run the number of its copies.
  host.SetAbortRequested(false);
  run.report = RunPatchKit(host, KitWalkMode::Preview);
  if (options.dryRun) {
    run.stopped = host.AbortRequested();
    PrintRun(options, run);
    // As the run would end, so that a script can gate a release on the dry run.
    return run.stopped || !run.report.failedCopies.empty() ? kExitFailure : kExitOk;
  }
  host.SetCopiesToMake(run.report.copied.size() + run.report.failedCopies.size());

  host.SetAbortRequested(false);
  // A Ctrl-C while the copies were counted stops the run before its first copy.
  host.ProcessMessages();
  run.report = RunPatchKit(host);
  run.stopped = host.AbortRequested();
  const std::optional<RunEndBox> box = RunEndMessage(run.stopped, run.report);
  // A completed run says so as a plain line; "rpq:" marks what went wrong.
  if (box && box->completed) display.Message(box->caption + ": " + box->text);
  else if (box) host.MessageBox(box->text, box->caption, box->flags);
  PrintRun(options, run);
  return box && box->completed ? kExitOk : kExitFailure;
}

}  // namespace

void AddApplyKitCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<ApplyKitOptions>();
  CLI::App* command = app.add_subcommand(
      "apply-kit",
      "Run the patch kit KIT on the installation folder INSTALL without windows (Ctrl-C stops it like Cancel)");
  // The paths that the run builds on these take one separator throughout (ShownText.h).
  command->add_option("KIT", options->kit, "The patch kit folder")->required()->transform(OneSeparator);
  command
      ->add_option("INSTALL", options->install,
                   "The game's installation folder (default: the one the registry names, as the program takes it)")
      ->transform(OneSeparator);
  command->add_flag("--force", options->force, "Run on INSTALL even when it holds no sollowen folder");
  command->add_flag("--dry-run", options->dryRun,
                    "Write nothing; list each file a run would copy and what it would do to each archive, and exit as "
                    "the run would (1 when it would stop at a refused package or a copy would fail)");
  command->add_flag("--json", options->json, "Print the summary (or the dry run's listing) as one JSON object");
  SetHelpFooter(*command, "rpq apply-kit --dry-run kit game\nrpq apply-kit kit game\n",
                "a file was not copied or a package was refused (the summary says which and why)");
  command->callback([options, &chosen] { chosen = [options] { return RunApplyKit(*options); }; });
}

}  // namespace pellorin::rpq
