#pragma once
// Fault injection for tests: strikes one write of the file access layer (FileWriteCount),
// failing it as a full disk would or ending the process at it as a power cut would, so that
// a test can see what an interrupted update leaves behind. Production code never arms it;
// disarmed, it costs each FileWriteCount the test of one flag.
#include <cstdint>
#include <optional>

#include "support/FileAccess.h"

namespace pellorin {

struct WriteFault {
  enum class Kind {
    Count,       // nothing fails: only counts the writes (WritesSinceArmed)
    Fail,        // write number `at` returns 0 and writes nothing
    FailOnward,  // write number `at` and every write after it return 0, as a disk that is full
    Stop,        // at write number `at` the process ends at once (std::_Exit, no destructors run)
  };
  Kind kind = Kind::Count;
  std::uint64_t at = 0;            // the write struck, counted from 1 after arming
  // Stop: how many of that write's first bytes reach the file; always a part: at most all
  // but its last byte.
  std::uint32_t partialBytes = 0;
};

// The exit status of a process ended by a Stop fault.
inline constexpr int kWriteFaultExitCode = 86;

// Arms the fault and starts counting writes from 0.
void ArmWriteFault(const WriteFault& fault);
void DisarmWriteFault();
// The writes FileWriteCount was asked for since the fault was armed (struck ones included).
std::uint64_t WritesSinceArmed();

namespace detail {
inline bool writeFaultArmed = false;
// For FileWriteCount while armed: the result to return instead of writing (a failure), or
// nothing to write as usual. A Stop does not return.
std::optional<std::uint32_t> StrikeWrite(FileHandle handle, const void* source, std::uint32_t count);
}  // namespace detail

}  // namespace pellorin
