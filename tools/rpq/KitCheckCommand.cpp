// rpq kit check: the whole kit read and judged before it ships, nothing written. Each patch
// folder with its target, package and step files, checked as the application checks them;
// each entry the kit walk passes over, and why; given an installation, what a run would do
// there, per file and per archive member.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Errors.h"
#include "Json.h"
#include "KitReport.h"
#include "KitReview.h"

namespace pellorin::rpq {

namespace {

// An empty install means none was given: ReviewKit then returns without a run, and neither the
// listing nor the JSON has that part.
struct KitCheckOptions {
  std::string kit;
  std::string install;
  bool json = false;
};

constexpr std::string_view kNoProgram =
    "the kit holds no program (Pellorin.exe): players would have nothing to run (rpq kit init puts it there)";

// These words are also the values of "change" in the JSON output, so rewording the listing here
// changes what scripts read.
std::string_view KindText(MemberChange::Kind kind) {
  switch (kind) {
    case MemberChange::Kind::Added:
      return "added";
    case MemberChange::Kind::Replaced:
      return "replaced";
    case MemberChange::Kind::Kept:
      return "kept";
  }
  // Reached only for a value outside the three kinds; with no default in the switch, a compiler
  // can warn when a new kind lacks its word.
  return {};
}

// The heading's verdict comes from Sound(), which counts the steps too: a folder may read NOT
// SOUND with no problem line of its own, the cause then standing under one of its steps.
void PrintFolder(const PatchFolderReview& f) {
  std::cout << "patch folder " << Quoted(f.folder) << ": ";
  if (f.index.empty()) std::cout << "no patch index";
  else std::cout << "index " << Quoted(f.index) << ", target " << (f.target.empty() ? "unknown" : f.target);
  // ReviewPatchFolder sets major and minor together, once the index has loaded, so testing major
  // is enough before both are dereferenced.
  if (f.major) std::cout << ", package " << FormatVersionPair({*f.major, *f.minor});
  std::cout << (f.Sound() ? ": sound" : ": NOT SOUND") << '\n';
  for (const std::string& problem : f.problems) std::cout << "  problem: " << problem << '\n';
  for (const StepReview& s : f.steps) {
    // The member count comes from the index, not from the data file, so it can be above zero
    // beside "missing".
    std::cout << "  step " << s.minor << ": " << s.dataFile << ", "
              << (s.dataSize ? std::to_string(*s.dataSize) + " bytes" : std::string("missing")) << ", " << s.members
              << " member(s)" << (s.problems.empty() ? ": sound" : "") << '\n';
    for (const std::string& problem : s.problems) std::cout << "    problem: " << problem << '\n';
  }
}

void PrintChanges(const ArchiveChanges& c) {
  std::cout << "members of " << Quoted(c.archive) << ":\n";
  for (const MemberChange& m : c.members) {
    std::cout << "  " << KindText(m.kind) << ' ' << Quoted(m.name) << ' ';
    // For an added member m.from was never filled in, since the archive has no version of it to
    // show.
    if (m.kind == MemberChange::Kind::Added) std::cout << "at " << FormatVersionPair(m.to) << '\n';
    else if (m.kind == MemberChange::Kind::Replaced)
      std::cout << "from " << FormatVersionPair(m.from) << " to " << FormatVersionPair(m.to) << '\n';
    else
      std::cout << "at " << FormatVersionPair(m.from) << ": not older than the package's " << FormatVersionPair(m.to)
                << '\n';
  }
  for (const std::string& problem : c.problems) std::cout << "  problem: " << problem << '\n';
}

void PrintText(const KitReview& k) {
  std::cout << "kit " << Quoted(k.kit) << '\n';
  if (!k.holdsProgram) std::cout << "problem: " << kNoProgram << '\n';
  for (const PatchFolderReview& f : k.patchFolders) PrintFolder(f);
  for (const PassedOverEntry& e : k.passedOver)
    std::cout << (e.mistake ? "problem: passed over " : "passed over ") << Quoted(e.path) << ": " << e.reason << '\n';
  // The run is present only when an installation was named, and the changes are filled only after
  // it.
  if (k.run) {
    PrintKitRun(std::cout, *k.run);
    for (const ArchiveChanges& c : k.changes) PrintChanges(c);
  }
  // Sound() already takes in the run, so one verdict covers both: with a run, NOT SOUND means that
  // the kit, the run or both failed, and the lines above tell which.
  std::cout << (k.Sound() ? "kit check: sound" : "kit check: NOT SOUND")
            << (k.run ? (k.Sound() ? ", and the run would succeed" : ", or the run would not succeed") : "")
            << "; nothing was written\n";
}

// A value that was not found keeps its key and becomes null, so the objects of folders, steps and
// members have the same fields whatever the review met.
void PrintJson(const KitReview& k) {
  JsonWriter json(std::cout);
  json.BeginObject().NameField("kit", k.kit).Field("sound", k.Sound()).Field("program", k.holdsProgram);
  json.Key("patchFolders").BeginArray();
  for (const PatchFolderReview& f : k.patchFolders) {
    json.BeginObject().NameField("folder", f.folder).NameField("index", f.index).Key("target");
    if (f.target.empty()) json.Null();
    else json.String(f.target);
    json.Key("version");
    if (f.major) json.String(FormatVersionPair({*f.major, *f.minor}));
    else json.Null();
    json.Field("sound", f.Sound()).Key("problems").BeginArray();
    for (const std::string& problem : f.problems) json.String(problem);
    json.EndArray().Key("steps").BeginArray();
    for (const StepReview& s : f.steps) {
      json.BeginObject().Field("minor", s.minor).Field("dataFile", s.dataFile).Key("dataSize");
      if (s.dataSize) json.Number(*s.dataSize);
      else json.Null();
      json.Field("members", std::uint64_t{s.members}).Key("problems").BeginArray();
      for (const std::string& problem : s.problems) json.String(problem);
      json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray().Key("passedOver").BeginArray();
  for (const PassedOverEntry& e : k.passedOver)
    json.BeginObject().NameField("path", e.path).Field("reason", e.reason).Field("mistake", e.mistake).EndObject();
  json.EndArray();
  // Without an installation the keys "run" and "members" are left out altogether, not written as
  // null.
  if (k.run) {
    json.Key("run");
    // The key is already written, so this must add exactly one value: the run's object, nested in
    // this one.
    WriteKitRunJson(json, *k.run);
    json.Key("members").BeginArray();
    for (const ArchiveChanges& c : k.changes) {
      json.BeginObject().NameField("folder", c.folder).NameField("archive", c.archive).Key("members").BeginArray();
      for (const MemberChange& m : c.members) {
        json.BeginObject().NameField("name", m.name).Field("change", KindText(m.kind)).Key("from");
        if (m.kind == MemberChange::Kind::Added) json.Null();
        else json.String(FormatVersionPair(m.from));
        json.Field("to", FormatVersionPair(m.to)).EndObject();
      }
      json.EndArray().Key("problems").BeginArray();
      for (const std::string& problem : c.problems) json.String(problem);
      json.EndArray().EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
}

// The report goes to standard output and the closing message to standard error, so with --json the
// output stays one object even when the verdict is bad.
int RunKitCheck(const KitCheckOptions& options) {
  const KitReview review = ReviewKit(options.kit, options.install);
  if (options.json) PrintJson(review);
  else PrintText(review);
  if (review.Sound()) return kExitOk;
  std::cerr << "rpq: " << Quoted(options.kit) << ": the kit is not ready to ship (see the problems above)\n";
  return kExitFailure;
}

}  // namespace

// The "kit" command must already be on app, so AddKitCommand has to be called first: CLI11's
// get_subcommand throws when it finds no such name.
void AddKitCheckCommand(CLI::App& app, CommandAction& chosen) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned; the callback's copy of the pointer keeps them alive until then.
  auto options = std::make_shared<KitCheckOptions>();
  CLI::App* check = app.get_subcommand("kit")->add_subcommand(
      "check", "Read the whole kit KIT and report what a run would do with each entry; write nothing");
  check->add_option("KIT", options->kit, "The patch kit folder")->required();
  check->add_option("INSTALL", options->install,
                    "An installation folder: also foresee the run there, per file and per archive member");
  check->add_flag("--json", options->json, "Print one JSON object");
  check->footer(
      "Example: rpq kit check kit game\n\n"
      "Exit codes: 0 the kit is sound (and, with INSTALL, the run would succeed), 1 otherwise, 2 a usage error");
  // Parsing only stores the action, to be run later. The action holds its own copy of the options
  // pointer, while chosen is held by reference and must outlive the parse.
  check->callback([options, &chosen] { chosen = [options] { return RunKitCheck(*options); }; });
}

}  // namespace pellorin::rpq
