#pragma once
// What apply-kit prints on standard output once the walk is over: after a run, its summary
// (one line per archive, then the files copied and failed); after a dry run, the listing of
// what a run would do (one line per file, then the same archive lines). --json prints one
// object for either, with the same fields, so that a dry run's listing and the run's own
// record compare field by field.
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
