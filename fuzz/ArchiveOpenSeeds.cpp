// Seed archives for ArchiveOpenFuzz, and one crafted to be costly to refuse: every slot of
// its hash table names a block entry that is not there, so each would be a problem line.
#include "ArchiveFuzzSupport.h"

int main(int argc, char** argv) {
  if (const int written = pellorin::fuzz::WriteSeeds(argc, argv); written != 0) return written;
  pellorin::ArchivePlan plan;
  plan.hashTableSize = 1024;
  pellorin::ArchiveMember member;
  member.name = "a";
  member.content = pellorin::fuzz::SeedBytes(10, 1);
  plan.members = {member};
  std::optional<pellorin::ArchiveImage> image = pellorin::BuildArchive(plan);
  if (!image) return 1;
  for (pellorin::RPQHashEntry& entry : image->hashTable) {
    entry.blockIndex = 0x7FFFFFFF;
    entry.nextSlot = -1;
  }
  return image->WriteFile(std::string(argv[1]) + "/every-slot-broken.rpq") ? 0 : 1;
}
