#include "archive/JournalFormat.h"

#include "archive/LittleEndian.h"
#include "platform/WinPath.h"
#include "support/Checksum.h"

namespace pellorin {

std::string JournalPathFor(std::string_view archivePath) { return ToHostPath(archivePath) + std::string(kJournalSuffix); }

std::array<std::uint8_t, kJournalHeadSize> EncodeJournalHead(std::uint32_t archiveLength) {
  std::array<std::uint8_t, kJournalHeadSize> bytes{};
  StoreLE32(bytes, 0, kJournalMagic);
  StoreLE32(bytes, 4, kJournalFormat);
  StoreLE32(bytes, 8, archiveLength);
  StoreLE32(bytes, 12, Crc32(0, std::span(bytes).first<12>()));
  return bytes;
}

std::optional<JournalHead> DecodeJournalHead(std::span<const std::uint8_t, kJournalHeadSize> bytes) {
  const std::uint32_t check = LoadLE32(bytes, 12);
  if (LoadLE32(bytes, 0) != kJournalMagic || LoadLE32(bytes, 4) != kJournalFormat ||
      Crc32(0, bytes.first<12>()) != check)
    return std::nullopt;
  return JournalHead{LoadLE32(bytes, 8), check};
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

}  // namespace pellorin
