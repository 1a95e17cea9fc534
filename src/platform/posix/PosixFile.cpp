// The Linux host's files: one read, write, lseek, ftruncate, fdatasync or open file
// description lock per call, each retried when a signal cut it short.
#include "platform/posix/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace pellorin {
namespace {

bool SetHold(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the largest offset
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

std::uint32_t PosixFile::Read(void* destination, std::uint32_t count) {
  ssize_t got;
  do {
    got = ::read(fd_.Get(), destination, count);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? 0 : static_cast<std::uint32_t>(got);
}

std::uint32_t PosixFile::Write(const void* source, std::uint32_t count) {
  ssize_t put;
  do {
    put = ::write(fd_.Get(), source, count);
  } while (put < 0 && errno == EINTR);
  return put < 0 ? 0 : static_cast<std::uint32_t>(put);
}

std::optional<std::uint64_t> PosixFile::Position() {
  const off_t position = ::lseek(fd_.Get(), 0, SEEK_CUR);
  if (position < 0) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

bool PosixFile::MoveTo(std::uint64_t position) {
  const auto target = static_cast<off_t>(position);
  return target >= 0 && ::lseek(fd_.Get(), target, SEEK_SET) == target;
}

std::optional<std::uint64_t> PosixFile::Length() {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool PosixFile::Truncate(std::uint64_t length) {
  int result;
  do {
    result = ::ftruncate(fd_.Get(), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool PosixFile::Sync() { return ::fdatasync(fd_.Get()) == 0; }

bool PosixFile::TakeHold(Hold hold) { return SetHold(fd_.Get(), hold == Hold::Updating ? F_WRLCK : F_RDLCK); }
bool PosixFile::ReleaseHold() { return SetHold(fd_.Get(), F_UNLCK); }

bool PosixFile::TakeUpdatingHold() {
  constexpr long kPauseNs = 5'000'000;
  for (unsigned waited = 0;; waited += kPauseNs / 1'000'000) {
    if (TakeHold(Hold::Updating)) return true;
    // Another file's hold answers EAGAIN (or EACCES); anything else will not pass by waiting.
    if ((errno != EAGAIN && errno != EACCES) || waited >= kUpdatingHoldPatienceMs) return false;
    const struct timespec pause { 0, kPauseNs };
    ::nanosleep(&pause, nullptr);
  }
}

std::optional<std::uint64_t> PosixFile::Identity() {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return std::nullopt;
  // Mixed so that neither number's bits hide the other's.
  return static_cast<std::uint64_t>(st.st_ino) ^ (static_cast<std::uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15u);
}

}  // namespace pellorin
