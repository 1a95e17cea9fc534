// Arbitrary bytes as an archive file that Open accepts: the member data check stays inside
// its buffers, and where it finds nothing wrong the list text reads back whole, ending in NUL.
#include "ArchiveFuzzSupport.h"
#include "archive/MemberDataCheck.h"

using namespace pellorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile scratch("memberdata");
  scratch.Write(data, size);

  RPQ rpq;
  if (rpq.Open(scratch.Path()) != RPQ_OK) return 0;
  // The check makes room for each member's plain size, which the fuzzer's memory cannot.
  const RPQHeader& h = *rpq.Header();
  for (std::uint32_t i = 0; i < h.blockCount; ++i) {
    const RPQBlockEntry& b = rpq.BlockRing()[(std::uint64_t{h.blockRingStart} + i) % h.hashTableSize];
    if (b.IsCompressed() && b.fileSize > fuzz::kMaxReadSize) return 0;
  }

  LoadedArchive tables;
  if (!CheckArchiveFile(scratch.Path(), ArchiveUse::Reading, &tables).empty()) __builtin_trap();  // Open took it
  const std::vector<std::string> problems = CheckMemberData(scratch.Path(), tables);
  std::vector<std::uint8_t> list;
  std::int32_t result = 0;
  if (problems.empty() && fuzz::ReadMember(rpq, "(listfile)", list, result)) {
    if (result < 1 || static_cast<std::size_t>(result) != list.size() || list.back() != 0) __builtin_trap();
  }
  return 0;
}
