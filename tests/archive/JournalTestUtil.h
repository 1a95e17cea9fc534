#pragma once
// Reading a rollback journal in the tests, record by record, from its format alone.
#include <gtest/gtest.h>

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
  std::vector<SavedRecord> records;  // the whole, checked ones from the start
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
  std::size_t at = kJournalHeadSize;
  while (at + kRecordStartSize + kRecordCheckSize <= bytes.size()) {
    const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(bytes).subspan(at);
    const RecordStart start = DecodeRecordStart(rest.first<kRecordStartSize>());
    const std::size_t size = kRecordStartSize + std::size_t{start.length} + kRecordCheckSize;
    if (start.length == 0 || size > rest.size()) break;
    if (Crc32(head->seed, rest.first(kRecordStartSize + start.length)) != LoadLE32(rest, size - kRecordCheckSize)) break;
    const auto data = rest.subspan(kRecordStartSize, start.length);
    contents.records.push_back({start.position, Bytes(data.begin(), data.end())});
    at += size;
    contents.ends.push_back(at);
  }
  contents.wholeLength = at;
  return contents;
}

}  // namespace pellorin::test
