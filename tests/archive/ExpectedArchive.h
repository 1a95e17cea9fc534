#pragma once
// The file that an update is expected to leave, worked out in the test from the rules of the
// format rather than by the code under test: start from the archive as built, set the table
// entries a test expects, lay member data over the file, then lay out the commit (list text
// compressed at the list file's offset, block table, hash table, header).
#include <algorithm>
#include <string>

#include "ArchiveTestUtil.h"

namespace pellorin::test {

class ExpectedArchive {
public:
  explicit ExpectedArchive(const ArchiveImage& image)
      : file(image.Bytes()), header(image.header), hash(image.hashTable), ring(image.blockRing) {
    const NameHashes list = HashNameAll(Crypt(), kListFileName);
    for (const RPQHashEntry& e : hash)
      if (!e.IsFree() && e.hashA == list.a && e.hashB == list.b && e.hashC == list.c)
        listIndex = static_cast<std::uint32_t>(e.blockIndex);
  }

  RPQBlockEntry& List() { return ring[listIndex]; }

  void Put(std::uint32_t position, const Bytes& bytes) {
    if (file.size() < position + bytes.size()) file.resize(position + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + position);
  }

  // A new member as it should be added: its data at the list file's offset, its block entry at
  // blockRingNext; returns that ring index. The test sets its hash entry.
  std::uint32_t Add(const Bytes& stored, std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major,
                    std::uint32_t minor, std::uint32_t hashSlot) {
    const std::uint32_t index = header.blockRingNext;
    ring[index] = {
        List().fileOffset, static_cast<std::uint32_t>(stored.size()), fileSize, flags, hashSlot, major, minor};
    Put(List().fileOffset, stored);
    List().fileOffset += static_cast<std::uint32_t>(stored.size());
    header.blockRingNext = (index + 1) % header.hashTableSize;
    return index;
  }

  Bytes Committed(const std::string& listText) {
    const Bytes packed = Compressed(Bytes(listText.begin(), listText.end()));
    RPQBlockEntry& list = List();
    list.flags |= 1;
    list.storedSize = static_cast<std::uint32_t>(packed.size());
    list.fileSize = static_cast<std::uint32_t>(listText.size());
    Put(list.fileOffset, packed);

    header.blockTableOffset = list.fileOffset + list.storedSize;
    const std::uint32_t size = header.hashTableSize;
    header.blockCount = (header.blockRingNext + size - header.blockRingStart) % size;
    Bytes blocks(header.blockCount * kBlockEntrySize);
    for (std::uint32_t i = 0; i < header.blockCount; ++i)
      EncodeBlockEntry(ring[(header.blockRingStart + i) % size],
                       std::span(blocks).subspan(i * kBlockEntrySize).first<kBlockEntrySize>());
    Put(header.blockTableOffset, blocks);

    header.hashTableOffset = header.blockTableOffset + header.blockCount * kBlockEntrySize;
    Bytes table(size * kHashEntrySize);
    for (std::uint32_t s = 0; s < size; ++s)
      EncodeHashEntry(hash[s], std::span(table).subspan(s * kHashEntrySize).first<kHashEntrySize>());
    Put(header.hashTableOffset, table);

    header.archiveSize = static_cast<std::uint32_t>(file.size());
    Bytes head(kHeaderSize);
    EncodeHeader(header, std::span(head).first<kHeaderSize>());
    Put(kHeaderOffset, head);
    return file;
  }

  Bytes file;
  RPQHeader header;
  std::vector<RPQHashEntry> hash;
  std::vector<RPQBlockEntry> ring;
  std::uint32_t listIndex = 0;
};

inline RPQHashEntry EntryFor(std::string_view name, std::uint32_t blockIndex, std::int32_t nextSlot = -1) {
  const NameHashes h = HashNameAll(Crypt(), name);
  return {h.a, h.b, h.c, static_cast<std::int32_t>(blockIndex), nextSlot};
}

}  // namespace pellorin::test
