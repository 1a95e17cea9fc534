#include "ArchiveSoundness.h"

#include <optional>

#include "ArchiveReader.h"
#include "Errors.h"
#include "archive/ArchiveReadingHold.h"
#include "archive/MemberDataCheck.h"
#include "archive/RPQVerify.h"

namespace pellorin::rpq {

std::vector<std::string> SoundnessProblems(const std::string& path) {
  // Held for the whole check, so that no update writes what is being read. A journal there
  // now belongs to an update under way (the hold is then refused) or one begun since and cut
  // short: either way the file is not what an update left whole.
  const ArchiveReadingHold hold(path);
  if (std::optional<std::string> journal = JournalLeftBeside(path)) throw Failure(path, *journal);
  if (hold.Opened() && !hold.Held()) throw Failure(path, kUpdateUnderWay);
  std::vector<std::string> problems;
  if (std::optional<std::string> aside = JournalSetAsideBeside(path)) problems.push_back(*aside);
  // The head and tables are read once, for both checks.
  LoadedArchive tables;
  std::vector<std::string> found = CheckArchiveFile(path, ArchiveUse::Updating, &tables);
  if (found.empty()) found = CheckMemberData(path, tables);
  problems.insert(problems.end(), found.begin(), found.end());
  return problems;
}

}  // namespace pellorin::rpq
