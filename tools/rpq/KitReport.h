#pragma once
// What apply-kit prints on standard output once the walk is over: after a run, its summary
// (one line per archive, one per file not copied with the reason, then the number of files
// copied and failed); after a dry run, the listing of what a run would do (one line per file,
// then the same archive lines). A folder that the installation lacks is one line, with its
// number of files (patch/FailedCopyGroups.h). --json prints one object for either, with the
// same fields, so that a dry run's listing and the run's own record compare field by field.
#include <ostream>
#include <string>

#include "Json.h"
#include "patch/KitWalk.h"

namespace pellorin::rpq {

struct KitRun {
  std::string kit;
  std::string install;
  bool dryRun = false;
  bool stopped = false;  // by Ctrl-C or by a refused package
  KitWalkReport report;
};

void PrintKitRun(std::ostream& out, const KitRun& run);
void PrintKitRunJson(std::ostream& out, const KitRun& run);
// The same object, as a value inside another document.
void WriteKitRunJson(JsonWriter& json, const KitRun& run);

}  // namespace pellorin::rpq
