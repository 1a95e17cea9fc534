// What refusing a crafted archive costs: a hash table broken in every slot makes no more
// allocations than one broken in a few, since problem lines past the cap are never made, and
// Open and CheckArchiveFile report the same first lines as CheckArchive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"
#include "archive/RPQVerify.h"

namespace {

bool counting = false;
std::size_t allocations = 0;

}  // namespace

// The replacements pair malloc with free themselves; GCC sees only the inlined halves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace pellorin {
namespace {

using namespace test;

// An archive of slots slots, every hash entry claiming a block entry that is not there.
Bytes EverySlotBroken(std::uint32_t slots) {
  ArchivePlan plan;
  plan.hashTableSize = slots;
  plan.members = {Member("a.dat", B("a"))};
  ArchiveImage image = Build(plan);
  for (RPQHashEntry& entry : image.hashTable) {
    entry.blockIndex = 0x7FFFFFFF;
    entry.nextSlot = -1;
  }
  return image.Bytes();
}

std::size_t AllocationsOf(const std::function<void()>& work) {
  allocations = 0;
  counting = true;
  work();
  counting = false;
  return allocations;
}

TEST(RefusalCost, ProblemLinesPastTheCapCostNothing) {
  TempDir dir;
  std::vector<std::size_t> checked, opened, checkedFile;
  std::vector<std::vector<std::string>> problems;
  for (const std::uint32_t slots : {1u << 8, 1u << 14}) {
    SCOPED_TRACE(slots);
    const Bytes file = EverySlotBroken(slots);
    const std::string path = dir / ("broken" + std::to_string(slots) + ".rpq");
    WriteFile(path, file);
    std::vector<std::string> found;
    checked.push_back(AllocationsOf([&] { found = CheckArchive(file); }));
    EXPECT_EQ(found.size(), 32u);
    EXPECT_EQ(found.front(), "4: slot 0 holds blockIndex 2147483647, not a block entry in use");
    RPQ rpq;
    opened.push_back(AllocationsOf([&] { EXPECT_EQ(rpq.Open(path), RPQ_OPEN_FAILED); }));
    EXPECT_EQ(rpq.OpenProblems(), found);
    checkedFile.push_back(AllocationsOf([&] { EXPECT_EQ(CheckArchiveFile(path), found); }));
  }
  EXPECT_EQ(checked.front(), checked.back());
  EXPECT_EQ(opened.front(), opened.back());
  EXPECT_EQ(checkedFile.front(), checkedFile.back());
}

}  // namespace
}  // namespace pellorin
