#pragma once
// An archive opened for the reading commands (info, list, extract, verify), with failures
// that name the file and the reason.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/RPQ.h"

namespace pellorin::rpq {

// A member's content, read into a buffer that is not cleared first: a damaged archive's
// plain size costs memory only as far as its data really decompresses.
class MemberBytes {
public:
  MemberBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
  std::span<const std::uint8_t> Span() const { return {bytes_.get(), size_}; }

private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// Why a reader refuses an archive that an update holds.
inline constexpr std::string_view kUpdateUnderWay = "another program is updating the archive; try again when it is done";

// Why a rollback journal still lies beside the archive after an Open: one that Open could not
// apply, most likely because an update under way elsewhere holds it. Nothing when there is none.
std::optional<std::string> JournalLeftBeside(const std::string& path);
// That a journal made for another file was set aside beside the archive (never applied):
// the text saying so and where it lies, or nothing.
std::optional<std::string> JournalSetAsideBeside(const std::string& path);

// The archive is held for reading from the open until the reader goes (RPQ::ReadHold::
// UntilClose): an update cannot start meanwhile, so every member read is the one the tables
// loaded describe.
class ArchiveReader {
public:
  // Opens the archive; throws Failure saying why it cannot be opened: missing, not
  // writable (the library opens archives for reading and writing), being updated (without
  // waiting), not an archive, or the first invariant it breaks.
  explicit ArchiveReader(std::string path);

  const std::string& Path() const { return path_; }
  RPQ& Archive() { return archive_; }
  const RPQHeader& Header() const { return *archive_.Header(); }
  std::uint64_t FileLength() const { return fileLength_; }

  // The list file's block entry, or nullptr when the archive has none.
  const RPQBlockEntry* ListFile();
  // The names in the list text, in its order, empty names left out; none without a list
  // file. Throws Failure when the list file cannot be read.
  std::vector<std::string> ListedNames();

  // The ring index of a member's block entry; nullopt when there is no such member.
  std::optional<std::uint32_t> BlockIndexOf(std::string_view name);

  // The member's content (its stored bytes when uncompressed); throws Failure naming the
  // member when it cannot be read or does not decompress to its plain size.
  MemberBytes ReadMember(std::string_view name);

private:
  std::string path_;
  RPQ archive_;
  std::uint64_t fileLength_ = 0;
};

}  // namespace pellorin::rpq
