#pragma once
// Owner of a host file descriptor: closes it when it goes.
#include <unistd.h>

#include "platform/UniqueOwner.h"

namespace pellorin {

struct FdTraits {
  using Handle = int;
  static int Empty() { return -1; }
  static bool Holds(int fd) { return fd >= 0; }
  static bool Close(int fd) { return ::close(fd) == 0; }
};

using UniqueFd = UniqueOwner<FdTraits>;

}  // namespace pellorin
