// The handle owner: each handle it takes is closed exactly once, whichever way the owner goes,
// and what holds no handle is never closed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/UniqueOwner.h"

namespace pellorin {
namespace {

std::vector<int> closed;  // the handles closed, in order
bool closeSucceeds = true;

struct CountingTraits {
  using Handle = int;
  static int Empty() { return -1; }
  static bool Holds(int handle) { return handle > 0; }  // 0 stands for what a failed open returns
  static bool Close(int handle) {
    closed.push_back(handle);
    return closeSucceeds;
  }
};
using Owner = UniqueOwner<CountingTraits>;

TEST(UniqueOwner, ClosesEachHandleOnceWhicheverWayItGoes) {
  closed.clear();
  {
    Owner none;
    Owner failed(0);
    EXPECT_FALSE(none.Valid());
    EXPECT_FALSE(failed.Valid());
    EXPECT_TRUE(failed.Close());  // nothing to close
  }
  EXPECT_TRUE(closed.empty());

  {
    Owner first(1);
    Owner moved(std::move(first));
    EXPECT_EQ(moved.Get(), 1);
    EXPECT_FALSE(first.Valid());  // a moved-from owner holds nothing
    Owner second(2);
    second = std::move(moved);  // closes 2, takes 1
    EXPECT_EQ(closed, std::vector<int>{2});
    auto& self = second;
    second = std::move(self);
    EXPECT_EQ(second.Get(), 1);
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1}));

  closed.clear();
  closeSucceeds = false;
  Owner failing(3);
  EXPECT_FALSE(failing.Close());  // the close's own failure is reported
  EXPECT_FALSE(failing.Valid());
  EXPECT_TRUE(failing.Close());
  closeSucceeds = true;
  EXPECT_EQ(closed, std::vector<int>{3});
}

}  // namespace
}  // namespace pellorin
