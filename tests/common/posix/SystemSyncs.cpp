/*
 * Replaces the C library's fsync and fdatasync within the test program, noting the identity of
 * each descriptor's file in a locked list that TakeSystemSyncs empties.
 */
#include "common/SystemSyncs.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <utility>

namespace pellorin::test {
namespace {

std::mutex syncsLock;
std::vector<std::uint64_t> syncs;

std::uint64_t Identity(const struct stat& st) {
  return static_cast<std::uint64_t>(st.st_ino) ^ (static_cast<std::uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15u);
}

int Recorded(int fd, long call) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    const std::lock_guard<std::mutex> one(syncsLock);
    syncs.push_back(Identity(st));
  }
  // The raw system call is needed, since calling fsync here would come back to this function. It
  // runs last, so errno is its own.
  return static_cast<int>(::syscall(call, fd));
}

}  // namespace

std::vector<std::uint64_t> TakeSystemSyncs() {
  const std::lock_guard<std::mutex> one(syncsLock);
  return std::exchange(syncs, {});
}

std::uint64_t SyncedIdentity(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined gives 0.
  return ::stat(path.c_str(), &st) == 0 ? Identity(st) : 0;
}

}  // namespace pellorin::test

// Defined in the program, these stand in for the C library's.
extern "C" int fdatasync(int fd) { return pellorin::test::Recorded(fd, SYS_fdatasync); }
extern "C" int fsync(int fd) { return pellorin::test::Recorded(fd, SYS_fsync); }
