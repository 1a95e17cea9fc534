/*
 * Opens the archive read-only, takes a Reading hold, and only then looks for a journal and loads
 * the header; a step that fails gives nullopt.
 */
#include "archive/BelievedHeader.h"

#include <string>
#include <vector>

#include "archive/JournalFormat.h"
#include "archive/JournalRecovery.h"
#include "archive/MemberName.h"
#include "archive/RPQVerify.h"
#include "archive/ReadAt.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"
#include "support/UniqueFile.h"

namespace pellorin {
namespace {

std::optional<RPQHeader> HeaderUnderHold(FileHandle handle, const std::string& journalPath) {
  if (!FileTakeHold(handle, Hold::Reading)) return std::nullopt;
  std::optional<RPQHeader> header;
  const std::uint32_t length = FileLength(handle);
  // The journal is looked for under the hold, since an update could otherwise start between this
  // check and the read.
  if (length != INVALID_SET_FILE_POINTER && !JournalLiesAt(journalPath)) {
    std::vector<std::string> problems;
    header = LoadHeader(
        length, [&](std::uint32_t position, std::span<std::uint8_t> bytes) { return ReadAt(handle, position, bytes); },
        problems);
  }
  FileReleaseHold(handle);
  return header;
}

}  // namespace

std::optional<RPQHeader> ReadBelievedHeader(std::string_view path) {
  // Cutting at the NUL comes first, so that the length check, the open and the journal path all
  // use the same text.
  path = UpToNul(path);
  if (path.size() > kMaxNameLength) return std::nullopt;
  const std::string text(path);
  const UniqueFile file(FileOpenRW(text.c_str(), FILE_MODE_READ_SHARED, FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) return std::nullopt;
  return HeaderUnderHold(file.Get(), JournalPathFor(text));
}

}  // namespace pellorin
