#pragma once
// The small archive and the offer of the update refusal and write failure tests.
#include <string_view>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"

namespace pellorin::test {

inline std::int32_t Offer(RPQ& rpq, std::string_view name, const Bytes& stored, std::uint32_t major = 1,
                          std::uint32_t minor = 0) {
  return rpq.UpdateFile(name, stored.data(), static_cast<std::uint32_t>(stored.size()),
                        static_cast<std::uint32_t>(stored.size()), 0, major, minor);
}

inline ArchivePlan Plan() {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.members = {Member("a.txt", B("aaaa")), Member("b.bin", Pattern(300, 1), true, 1, 1)};
  return plan;
}

}  // namespace pellorin::test
