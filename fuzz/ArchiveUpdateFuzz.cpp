// Arbitrary bytes as an archive to update: when Open accepts them, BeginUpdate, a few fixed
// offers, Commit and SetVersion run on the scratch file. Whenever every call reported
// success, the result passes every invariant and holds what was offered.
#include <span>

#include "ArchiveFuzzSupport.h"
#include "archive/RPQVerify.h"
#include "support/Lzo.h"

using namespace pellorin;

namespace {

struct Offer {
  std::string name;
  std::vector<std::uint8_t> content;
  bool compressed;
  std::uint32_t major, minor;
};

std::vector<std::uint8_t> Packed(const std::vector<std::uint8_t>& content) {
  TLzo lzo;
  const std::uint8_t* packed = lzo.Compress(content.data(), static_cast<std::uint32_t>(content.size()));
  if (packed == nullptr) __builtin_trap();
  return {packed, packed + lzo.CompressedSize()};
}

const std::vector<Offer>& Offers() {
  static const std::vector<Offer> offers = {
      {"fuzz\\new.dat", fuzz::SeedBytes(500, 1), true, 9, 1},
      {"a", fuzz::SeedBytes(40, 2), true, 9, 2},                // replaces the seeds' "a"
      {"B.DAT", fuzz::SeedBytes(5, 3), true, 0, 0},             // never newer than a member
      {"raw.bin", fuzz::SeedBytes(64, 4), false, 1, 1},         // a new member stored as it is
      {"fuzz\\new.dat", fuzz::SeedBytes(3000, 5), true, 9, 3},  // grows a member added just now
  };
  return offers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile scratch("update");
  scratch.Write(data, size);

  RPQ rpq;
  if (rpq.Open(scratch.Path()) != RPQ_OK) return 0;
  const RPQBlockEntry* list = rpq.FindBlock("(listfile)");
  if (list != nullptr && list->fileSize > fuzz::kMaxReadSize) return 0;
  if (rpq.BeginUpdate() < 0) return 0;

  // The offers that take (a new name, or newer than the member): name and content.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> expected;
  bool allSucceeded = true;
  for (const Offer& offer : Offers()) {
    const RPQBlockEntry* block = rpq.FindBlock(offer.name);
    const bool takes = block == nullptr || offer.major > block->versionMajor ||
                       (offer.major == block->versionMajor && offer.minor > block->versionMinor);
    const std::vector<std::uint8_t> stored = offer.compressed || block != nullptr ? Packed(offer.content) : offer.content;
    const std::int32_t result = rpq.UpdateFile(offer.name, stored.data(), static_cast<std::uint32_t>(stored.size()),
                                               static_cast<std::uint32_t>(offer.content.size()),
                                               offer.compressed ? 1 : 0, offer.major, offer.minor);
    if (result != RPQ_OK) allSucceeded = false;
    if (takes) expected.emplace_back(offer.name, offer.content);
  }
  if (rpq.Commit() != RPQ_OK) allSucceeded = false;
  if (rpq.SetVersion(9, 9) != RPQ_OK) allSucceeded = false;
  rpq.Close();
  if (!allSucceeded) return 0;

  if (!CheckArchive(scratch.Read(), ArchiveUse::Updating).empty()) __builtin_trap();
  RPQ fresh;
  if (fresh.Open(scratch.Path()) != RPQ_OK) __builtin_trap();
  std::vector<std::uint8_t> out;
  std::int32_t result = 0;
  // The last offer that took for a name is what it holds.
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
    bool later = false;
    for (auto jt = expected.rbegin(); jt != it; ++jt) later |= jt->first == it->first;
    if (later) continue;
    if (!fuzz::ReadMember(fresh, it->first, out, result) || result != static_cast<std::int32_t>(out.size()) ||
        out != it->second)
      __builtin_trap();
  }
  return 0;
}
