// rpq kit init: a new patch kit, the folder with the program in it. The program takes its
// own folder for the kit, so a kit is where it must sit; rpq finds it where it was installed
// (or built) and copies it in.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Interrupt.h"
#include "platform/AsciiCase.h"
#include "platform/CopyFile.h"
#include "platform/ExecutablePath.h"
#include "platform/FindFile.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

// The names under which the kit walk knows the program and passes it over.
constexpr std::string_view kProgramNames[] = {"Pellorin.exe", "Pellorin"};

constexpr std::string_view kKitInitExample = "rpq kit init kit\n";
constexpr std::string_view kKitInitFailure = "the kit cannot be made there (the message says why)";

struct KitInitOptions {
  std::string folder;
  std::string program;
};

std::optional<std::string> ProgramIn(const std::string& folder) {
  for (const std::string_view name : kProgramNames) {
    const std::string path = WithTrailingSeparator(folder) + std::string(name);
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

// --program, or the program where it was installed beside rpq, or where it was built.
std::string FindProgram(const KitInitOptions& options) {
  if (!options.program.empty()) {
    if (!FileExists(options.program)) throw Failure(options.program, "no such program file");
    return options.program;
  }
  const std::string home = ExtractFilePath(ExecutablePath());
  // With the separator of the program's own path, so that a message names each in one form.
  const std::string installed = JoinPath(home, PELLORIN_INSTALLED_PROGRAM_DIR);
  const std::string built = JoinPath(home, PELLORIN_BUILT_PROGRAM_DIR);
  for (const std::string& folder : {installed, built}) {
    if (std::optional<std::string> found = ProgramIn(folder)) return *found;
  }
  throw std::runtime_error("the program is neither in " + Quoted(installed) + " nor in " + Quoted(built) +
                           "; name it with --program");
}

// A kit is a new folder, an empty one or a kit: the program put into any other folder would
// make it a kit, and a run would install everything in it.
void CheckNewOrKit(const std::string& folder) {
  const std::string host = ToHostPath(folder);
  std::error_code error;
  if (!std::filesystem::is_directory(host, error) || std::filesystem::is_empty(host, error) || ProgramIn(folder)) return;
  throw Failure(folder, "is not empty and holds no program, so it is no kit; kit init makes a kit in a new or an "
                        "empty folder");
}

int RunKitInit(const KitInitOptions& options) {
  // The copy is not cut short: a part of the program left in the kit would be installed.
  const InterruptCatcher interrupt;
  CheckNewOrKit(options.folder);
  const std::string program = FindProgram(options);
  const std::string name = ExtractFileName(program);
  // A copy under another name would be taken for a loose file and installed into the game.
  const bool windows = name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".exe");
  const std::string inKit = WithTrailingSeparator(options.folder) + std::string(kProgramNames[windows ? 0 : 1]);
  if (std::optional<std::string> there = ProgramIn(options.folder)) {
    throw Failure(*there, "the kit already holds the program");
  }
  std::error_code error;
  std::filesystem::create_directories(ToHostPath(options.folder), error);
  if (error) throw Failure(options.folder, "cannot create the folder: " + error.message());
  if (!CopyFileA(program, inKit, true)) throw Failure(inKit, "cannot copy the program " + Quoted(program) + " here");
  std::cout << "made the kit " << Quoted(options.folder) << " with the program " << Quoted(inKit)
            << "; put beside it the loose files, plain folders and patch folders (rpq pack) to install\n";
  return kExitOk;
}

}  // namespace

void AddKitCommand(CLI::App& app, CommandAction& chosen) {
  CLI::App* kit = app.add_subcommand("kit", "Lay out patch kits");
  kit->require_subcommand(1);
  SetHelpFooter(*kit, kKitInitExample, kKitInitFailure);
  auto options = std::make_shared<KitInitOptions>();
  CLI::App* init = kit->add_subcommand("init", "Make the folder DIR a new kit: the program copied into it");
  init->add_option("DIR", options->folder, "The kit folder (created when missing)")->required();
  init->add_option("--program", options->program,
                   "The program to put in the kit (default: the one installed, or built, beside rpq)")
      ->type_name("FILE");
  SetHelpFooter(*init, kKitInitExample, kKitInitFailure);
  init->callback([options, &chosen] { chosen = [options] { return RunKitInit(*options); }; });
}

}  // namespace pellorin::rpq
