// rpq kit init: a new patch kit, the folder with the program in it. The program takes its
// own folder for the kit, so a kit is where it must sit; rpq finds it where it was installed
// (or built) and copies it in. Kits go to players on Windows, so a Windows build is taken
// wherever one is found, also by the Linux rpq.
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Interrupt.h"
#include "platform/AsciiCase.h"
#include "platform/CopyFile.h"
#include "platform/ExecutablePath.h"
#include "platform/FindFile.h"
#include "platform/Host.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"
#include "support/FileLifecycle.h"

namespace pellorin::rpq {

namespace {

// The names under which the kit walk knows the program and passes it over: the Windows
// program's first.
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

// --program, or else a Windows build of the program, which every player can start: installed
// beside rpq, or built in this checkout; only when there is none, the host's own build.
std::string FindProgram(const KitInitOptions& options) {
  if (!options.program.empty()) {
    if (!FileExists(options.program)) throw Failure(options.program, "no such program file");
    return options.program;
  }
  const std::string home = ExtractFilePath(ExecutablePath());
  // On Windows the built program is the Windows build's: one folder less to look in.
  // With the separator of the program's own path, so that a message names each in one form.
  std::vector<std::string> folders{JoinPath(home, PELLORIN_INSTALLED_PROGRAM_DIR),
                                   JoinPath(home, PELLORIN_BUILT_WINDOWS_PROGRAM_DIR)};
  if (std::string built = JoinPath(home, PELLORIN_BUILT_PROGRAM_DIR); built != folders.back()) folders.push_back(built);
  std::string looked;
  for (const std::string& folder : folders) looked += (looked.empty() ? "" : ", ") + Quoted(folder);
  for (const std::string_view name : kProgramNames) {
    for (const std::string& folder : folders) {
      const std::string path = WithTrailingSeparator(folder) + std::string(name);
      if (FileExists(path)) return path;
    }
  }
  throw std::runtime_error("the program is in none of " + looked + "; name it with --program");
}

// The kit's program, where there was none: in a new folder, or one made for it.
void PutProgram(const std::string& program, const std::string& folder, const std::string& inKit) {
  if (std::string reason; !MakeFolders(ToHostPath(folder), reason))
    throw Failure(folder, "cannot create the folder: " + reason);
  if (!CopyFileA(program, inKit, true)) throw Failure(inKit, "cannot copy the program " + Quoted(program) + " here");
}

// The kit's program replaced, and nothing else of the kit touched: the new copy replaces the
// old one whole, and a program of the other host's name goes, since it would no longer be
// the kit's program but a file to install.
void ReplaceProgram(const std::string& program, const std::string& folder, const std::string& inKit) {
  if (!CopyFileA(program, inKit, false)) throw Failure(inKit, "cannot replace the program with " + Quoted(program));
  for (const std::string_view name : kProgramNames) {
    const std::string other = WithTrailingSeparator(folder) + std::string(name);
    if (other == inKit || !FileExists(other)) continue;
    if (FileRemove(ToHostPath(other))) continue;
    const std::optional<HostFailure> failure = UsedHost().LastFailure();
    // Gone already, by another hand: nothing is left to remove.
    if (!FileExists(other)) continue;
    throw Failure(other, "cannot remove the program replaced by " + Quoted(inKit) + ": " +
                             (failure ? failure->reason : std::string()));
  }
}

// A kit is a new folder, an empty one or a kit: the program put into any other folder would
// make it a kit, and a run would install everything in it.
void CheckNewOrKit(const std::string& folder) {
  const std::string host = ToHostPath(folder);
  if (LookAtPath(host, Links::Followed).kind != PathKind::Folder) return;
  // A folder that cannot be read counts as holding something.
  std::vector<std::string> names;
  std::string unreadable;
  if ((ReadFolderNames(host, names, unreadable) && names.empty()) || ProgramIn(folder)) return;
  throw Failure(folder, "is not empty and holds no program, so it is no kit; kit init makes a kit in a new or an "
                        "empty folder");
}

int RunKitInit(const KitInitOptions& options) {
  // The copy is not cut short: a part of the program left in the kit would be installed.
  const InterruptCatcher interrupt;
  CheckNewOrKit(options.folder);
  const std::optional<std::string> there = ProgramIn(options.folder);
  if (there && options.program.empty()) {
    throw Failure(*there, "the kit already holds the program (--program FILE replaces it)");
  }
  const std::string program = FindProgram(options);
  const std::string name = ExtractFileName(program);
  // A copy under another name would be taken for a loose file and installed into the game.
  const bool windows = name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".exe");
  const std::string inKit = WithTrailingSeparator(options.folder) + std::string(kProgramNames[windows ? 0 : 1]);
  if (there) {
    ReplaceProgram(program, options.folder, inKit);
    std::cout << "replaced the program of the kit " << Quoted(options.folder) << " with " << Quoted(inKit) << " (from "
              << Quoted(program) << ")\n";
  } else {
    PutProgram(program, options.folder, inKit);
    std::cout << "made the kit " << Quoted(options.folder) << " with the program " << Quoted(inKit)
              << "; put beside it the loose files, plain folders and patch folders (rpq pack) to install\n";
  }
  // The players' Windows cannot start the Linux program.
  if (!windows) {
    std::cerr << "rpq: warning: the kit holds the program for this host only, " << Quoted(inKit)
              << ": Windows players cannot use the kit"
              << (options.program.empty() ? " (no Windows build of the program was found: build the windows-i686 "
                                            "preset, or name its Pellorin.exe with --program)"
                                          : "")
              << '\n';
  }
  return kExitOk;
}

}  // namespace

void AddKitCommand(CLI::App& app, CommandAction& chosen) {
  CLI::App* kit = app.add_subcommand("kit", "Lay out patch kits");
  kit->require_subcommand(1);
  SetHelpFooter(*kit, kKitInitExample, kKitInitFailure);
  auto options = std::make_shared<KitInitOptions>();
  CLI::App* init = kit->add_subcommand(
      "init", "Make the folder DIR a new kit: the program copied into it (the Windows program whenever a build of it "
              "is found); on a kit, --program FILE replaces its program and nothing else");
  init->add_option("DIR", options->folder, "The kit folder (created when missing)")->required();
  init->add_option("--program", options->program,
                   "The program to put in the kit, or to replace the kit's program with (default: the Windows "
                   "program installed, or built, beside rpq, else this host's)")
      ->type_name("FILE");
  SetHelpFooter(*init, kKitInitExample, kKitInitFailure);
  init->callback([options, &chosen] { chosen = [options] { return RunKitInit(*options); }; });
}

}  // namespace pellorin::rpq
