/*
 * Turns a journal's head and record starts into bytes and back, and judges from the archive's
 * first bytes how far an update or its rollback got. It touches no file: callers read and write
 * the bytes and act on the answer. The checksum that EncodeJournalHead puts last comes back from
 * DecodeJournalHead as seed. ArchiveMark builds the mark from that seed, so StateOfArchive needs a
 * head whose seed is set.
 */
#include "archive/JournalFormat.h"

#include <algorithm>

#include "archive/LittleEndian.h"
#include "platform/WinPath.h"
#include "support/Checksum.h"

namespace pellorin {

std::string JournalPathFor(std::string_view archivePath) {
  return ToHostPath(archivePath) + std::string(kJournalSuffix);
}

std::string SetAsideJournalPath(std::string_view journalPath, unsigned number) {
  std::string path = std::string(journalPath) + ".stale";
  if (number > 1) path += "-" + std::to_string(number);
  return path;
}

namespace {
constexpr std::size_t kFoundHeadAt = 20;
// The check fills the last 4 bytes and cannot cover itself, so the found head must end right where
// it begins: 20 + 48 = 68 of 72.
constexpr std::size_t kCheckedHeadBytes = kJournalHeadSize - 4;
static_assert(kFoundHeadAt + kArchiveHeadSize == kCheckedHeadBytes);
}  // namespace

std::array<std::uint8_t, kJournalHeadSize> EncodeJournalHead(const JournalHead& head) {
  std::array<std::uint8_t, kJournalHeadSize> bytes{};
  StoreLE32(bytes, 0, kJournalMagic);
  StoreLE32(bytes, 4, kJournalFormat);
  StoreLE32(bytes, 8, head.archiveLength);
  StoreLE32(bytes, 12, static_cast<std::uint32_t>(head.fileId));
  StoreLE32(bytes, 16, static_cast<std::uint32_t>(head.fileId >> 32));
  std::copy(head.foundHead.begin(), head.foundHead.end(), bytes.begin() + kFoundHeadAt);
  StoreLE32(bytes, kCheckedHeadBytes, Crc32(0, std::span(bytes).first<kCheckedHeadBytes>()));
  return bytes;
}

std::optional<JournalHead> DecodeJournalHead(std::span<const std::uint8_t, kJournalHeadSize> bytes) {
  const std::uint32_t check = LoadLE32(bytes, kCheckedHeadBytes);
  if (LoadLE32(bytes, 0) != kJournalMagic || LoadLE32(bytes, 4) != kJournalFormat ||
      Crc32(0, bytes.first<kCheckedHeadBytes>()) != check)
    return std::nullopt;
  JournalHead head;
  head.archiveLength = LoadLE32(bytes, 8);
  // The upper half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  head.fileId = LoadLE32(bytes, 12) | std::uint64_t{LoadLE32(bytes, 16)} << 32;
  const auto found = bytes.subspan<kFoundHeadAt, kArchiveHeadSize>();
  std::copy(found.begin(), found.end(), head.foundHead.begin());
  head.seed = check;
  return head;
}

// ReadJournal asks this before decoding: DecodeJournalHead returns nothing for another format too,
// and the journal would then be dropped as not started instead of set aside.
bool IsJournalOfAnotherFormat(std::span<const std::uint8_t> bytes) {
  // Format 0 is what a head torn within its format field shows: not a journal that was synced.
  if (bytes.size() < 8 || LoadLE32(bytes, 0) != kJournalMagic) return false;
  const std::uint32_t format = LoadLE32(bytes, 4);
  return format != 0 && format != kJournalFormat;
}

std::array<std::uint8_t, kRecordStartSize> EncodeRecordStart(RecordStart start) {
  std::array<std::uint8_t, kRecordStartSize> bytes{};
  StoreLE32(bytes, 0, start.position);
  StoreLE32(bytes, 4, start.length);
  return bytes;
}

RecordStart DecodeRecordStart(std::span<const std::uint8_t, kRecordStartSize> bytes) {
  return {LoadLE32(bytes, 0), LoadLE32(bytes, 4)};
}

PreambleBytes ArchiveMark(const JournalHead& head) {
  PreambleBytes mark{};
  StoreLE32(mark, 0, kArchiveMarkMagic);
  StoreLE32(mark, 4, head.seed);
  return mark;
}

JournalArchiveState StateOfArchive(const JournalHead& head, const std::optional<HeaderBytes>& stamp,
                                   std::span<const std::uint8_t, kArchiveHeadSize> archiveHead) {
  const auto found = std::span<const std::uint8_t, kArchiveHeadSize>(head.foundHead);
  const auto foundPreamble = found.first<kPreambleSize>();
  // An update starts only on an archive that opened: a journal that found anything else is
  // not one of ours.
  if (!DecodePreamble(foundPreamble).Valid()) return JournalArchiveState::Other;
  if (std::ranges::equal(archiveHead, found)) return JournalArchiveState::AsFound;
  const auto preamble = archiveHead.first<kPreambleSize>();
  // Under the found preamble only the stamped header is accepted; a journal without a stamp record
  // gives Other here.
  if (std::ranges::equal(preamble, foundPreamble)) {
    const bool stamped = stamp && std::ranges::equal(archiveHead.subspan<kPreambleSize>(), *stamp);
    return stamped ? JournalArchiveState::Stamped : JournalArchiveState::Other;
  }
  const PreambleBytes mark = ArchiveMark(head);
  // A torn write can mix both sides: the mark's first 4 bytes followed by the found preamble's
  // last 4 count as Marked, while a single byte of neither gives Other. The header is not
  // compared, as it may be half written under the mark.
  for (std::size_t i = 0; i < kPreambleSize; ++i)
    if (preamble[i] != mark[i] && preamble[i] != foundPreamble[i]) return JournalArchiveState::Other;
  return JournalArchiveState::Marked;
}

}  // namespace pellorin
