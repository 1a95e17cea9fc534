/*
 * Opens an archive once, keeps it open for as long as the reader lives, and turns the archive
 * library's result codes into a Failure that carries the path and a reason. The constructor throws
 * unless the open succeeds, so the lookups and reads need no check of their own that an archive is
 * open. ListedNames fetches the list file through ReadMember, like any other member, and then
 * splits its text. The two journal functions need only a path, so they also serve callers that
 * have no reader.
 */
#include "ArchiveReader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "Errors.h"
#include "archive/JournalFormat.h"
#include "archive/JournalRecovery.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

constexpr char kListSeparator = '\x0D';

// Why Open refused the file, as precisely as the file lets us tell; the broken invariants
// are those Open found, so that a refused file is read once.
std::string OpenRefusal(const std::string& path, const RPQ& archive) {
  // The first cause that applies is the answer, so a missing path or a folder is named as such
  // before the library's own findings are consulted.
  const PathLook there = LookAtPath(ToHostPath(path), Links::Followed);
  if (!SomethingThere(there)) return "cannot open the archive: " + there.reason;
  if (there.kind != PathKind::File) return "not a file";
  if (path.size() > kMaxNameLength) return "the path is longer than " + std::to_string(kMaxNameLength) + " bytes";
  if (const std::optional<HostFailure>& failure = archive.OpenFailure()) {
    return "cannot open the archive for reading and writing, as the archive library does: " + failure->reason;
  }
  if (std::optional<std::string> journal = JournalLeftBeside(path)) return *journal;
  const std::vector<std::string>& problems = archive.OpenProblems();
  if (!problems.empty()) return "not a sound archive: " + problems.front();
  return "cannot open the archive";
}

}  // namespace

std::optional<std::string> JournalLeftBeside(const std::string& path) {
  const std::string journal = JournalPathFor(path);
  if (!JournalLiesAt(journal)) return std::nullopt;
  return "the update journal " + Quoted(journal) + " cannot be applied; another program may be updating the archive";
}

std::optional<std::string> JournalSetAsideBeside(const std::string& path) {
  const std::string aside = SetAsideJournalPath(JournalPathFor(path), 1);
  if (!JournalLiesAt(aside)) return std::nullopt;
  return "an update journal made for another file was set aside as " + Quoted(aside) + " and not applied";
}

ArchiveReader::ArchiveReader(std::string path) : path_(std::move(path)) {
  const std::int32_t opened = archive_.Open(path_, RPQ::ReadHold::UntilClose);
  // An update's journal, when there is one, is named (OpenRefusal).
  if (opened == RPQ_IN_USE && !JournalLeftBeside(path_)) throw Failure(path_, kUpdateUnderWay);
  if (opened != RPQ_OK) throw Failure(path_, OpenRefusal(path_, archive_));
  // Taken after the open, while the hold keeps an update from starting; links are followed so that
  // the length is the target's, not the link's.
  const PathLook file = LookAtPath(ToHostPath(path_), Links::Followed);
  if (file.kind != PathKind::File)
    throw Failure(path_, "cannot take the file's length: " + (file.reason.empty() ? "not a file" : file.reason));
  fileLength_ = file.length;
}

const RPQBlockEntry* ArchiveReader::ListFile() { return archive_.FindBlock(kListFileName); }

std::optional<std::uint32_t> ArchiveReader::BlockIndexOf(std::string_view name) {
  const RPQHashEntry* entry = archive_.FindHashEntry(name);
  if (entry == nullptr) return std::nullopt;
  return static_cast<std::uint32_t>(entry->blockIndex);
}

MemberBytes ArchiveReader::ReadMember(std::string_view name) {
  const RPQBlockEntry* block = archive_.FindBlock(name);
  if (block == nullptr) throw Failure(path_, "no member named " + QuotedName(name));
  // An uncompressed member is read as stored, so its stored size is the count to expect from
  // ReadFile below.
  const std::uint32_t size = block->IsCompressed() ? block->fileSize : block->storedSize;
  // One byte more, so that an empty member still has a place to be read to.
  const auto lacking = [&] {
    return Failure(
        path_, "not enough free memory to read member " + QuotedName(name) + " (" + std::to_string(size) + " bytes)");
  };
  std::unique_ptr<std::uint8_t[]> bytes;
  try {
    // The size is widened before the 1 is added, since 4294967295 + 1 would wrap to 0 in 32 bits.
    bytes = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{size} + 1);
  } catch (const std::bad_alloc&) {
    throw lacking();
  }
  const std::int32_t read = archive_.ReadFile(name, bytes.get());
  if (read == RPQ_NO_MEMORY) throw lacking();
  // Negative results are ruled out before the cast, which would turn -1 into 4294967295.
  if (read < 0 || static_cast<std::uint32_t>(read) != size) {
    throw Failure(path_, "member " + QuotedName(name) +
                             (block->IsCompressed()
                                  ? " does not decompress to its plain size of " + std::to_string(size) + " bytes"
                                  : " cannot be read whole"));
  }
  return MemberBytes(std::move(bytes), size);
}

std::vector<std::string> ArchiveReader::ListedNames() {
  if (ListFile() == nullptr) return {};
  const MemberBytes text = ReadMember(kListFileName);
  std::vector<std::string> names;
  std::string name;
  for (const std::uint8_t byte : text.Span()) {
    // A zero byte ends the list, whatever follows it.
    if (byte == 0) break;
    if (byte == kListSeparator) {
      if (!name.empty()) names.push_back(std::move(name));
      // A moved-from string has no specified content, so it is cleared before the next name is
      // gathered.
      name.clear();
      continue;
    }
    name += static_cast<char>(byte);
  }
  // The last name may have no separator after it.
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

}  // namespace pellorin::rpq
