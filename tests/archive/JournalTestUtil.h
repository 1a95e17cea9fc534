#pragma once
// Reading a rollback journal in the tests, record by record, from its format alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "common/TempDir.h"
#include "support/Checksum.h"

namespace pellorin::test {

struct SavedRecord {
  std::uint32_t position = 0;
  Bytes old;
  bool operator==(const SavedRecord&) const = default;
};

struct JournalContents {
  std::uint32_t archiveLength = 0;
  ArchiveHead foundHead{};
  std::vector<SavedRecord> records;  // the whole, checked ones of old bytes from the start
  std::optional<Bytes> stamp;        // the stamp record's header, when it is whole
  std::vector<std::size_t> ends;     // where each of them ends in the journal
  std::size_t wholeLength = 0;       // the head and the whole records
};

inline JournalContents ReadJournal(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  JournalContents contents;
  if (bytes.size() < kJournalHeadSize) return contents;
  const auto head = DecodeJournalHead(std::span<const std::uint8_t>(bytes).first<kJournalHeadSize>());
  if (!head) return contents;
  contents.archiveLength = head->archiveLength;
  contents.foundHead = head->foundHead;
  std::size_t at = kJournalHeadSize;
  while (at + kRecordStartSize + kRecordCheckSize <= bytes.size()) {
    const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(bytes).subspan(at);
    const RecordStart start = DecodeRecordStart(rest.first<kRecordStartSize>());
    const std::size_t size = kRecordStartSize + std::size_t{start.length} + kRecordCheckSize;
    if (start.length == 0 || size > rest.size()) break;
    if (Crc32(head->seed, rest.first(kRecordStartSize + start.length)) != LoadLE32(rest, size - kRecordCheckSize))
      break;
    const auto data = rest.subspan(kRecordStartSize, start.length);
    if (start.position == kStampRecordPosition) {
      contents.stamp = Bytes(data.begin(), data.end());
      break;
    }
    contents.records.push_back({start.position, Bytes(data.begin(), data.end())});
    at += size;
    contents.ends.push_back(at);
  }
  contents.wholeLength = at;
  return contents;
}

// The journal as it would be had its archive had the file identity fileId: the head made
// with it, every record's check made again with the head's new check. This is what a file
// system that gives a removed file's identity to the next file it makes leaves beside a file
// copied in after a removal.
inline Bytes JournalWithFileId(const Bytes& journal, std::uint64_t fileId) {
  auto head = DecodeJournalHead(std::span<const std::uint8_t>(journal).first<kJournalHeadSize>());
  EXPECT_TRUE(head.has_value());
  if (!head) return journal;
  head->fileId = fileId;
  const auto encoded = EncodeJournalHead(*head);
  const std::uint32_t seed = LoadLE32(encoded, kJournalHeadSize - 4);
  Bytes out(encoded.begin(), encoded.end());
  std::size_t at = kJournalHeadSize;
  while (at + kRecordStartSize + kRecordCheckSize <= journal.size()) {
    const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(journal).subspan(at);
    const std::size_t size = kRecordStartSize + std::size_t{DecodeRecordStart(rest.first<kRecordStartSize>()).length};
    if (size + kRecordCheckSize > rest.size()) break;
    out.insert(out.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(size));
    const std::size_t checkAt = out.size();
    out.resize(checkAt + kRecordCheckSize);
    StoreLE32(out, checkAt, Crc32(seed, rest.first(size)));
    at += size + kRecordCheckSize;
  }
  return out;
}

}  // namespace pellorin::test
