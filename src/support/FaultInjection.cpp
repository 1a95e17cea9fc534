#include "support/FaultInjection.h"

#include <algorithm>
#include <cstdlib>

namespace pellorin {
namespace {

WriteFault armed;
std::uint64_t writes = 0;

}  // namespace

void ArmWriteFault(const WriteFault& fault) {
  armed = fault;
  writes = 0;
  detail::writeFaultArmed = true;
}

void DisarmWriteFault() { detail::writeFaultArmed = false; }

std::uint64_t WritesSinceArmed() { return writes; }

std::optional<std::uint32_t> detail::StrikeWrite(FileHandle handle, const void* source, std::uint32_t count) {
  ++writes;
  switch (armed.kind) {
    case WriteFault::Kind::Count:
      return std::nullopt;
    case WriteFault::Kind::Fail:
      if (writes == armed.at) return 0u;
      return std::nullopt;
    case WriteFault::Kind::FailOnward:
      if (writes >= armed.at) return 0u;
      return std::nullopt;
    case WriteFault::Kind::Stop:
      if (writes != armed.at) return std::nullopt;
      if (const std::uint32_t part = std::min(armed.partialBytes, count - 1); part > 0) {
        // What the system had taken of the write when the power went; the result is moot.
        detail::writeFaultArmed = false;
        FileWriteCount(handle, source, part);
      }
      std::_Exit(kWriteFaultExitCode);
  }
  return std::nullopt;
}

}  // namespace pellorin
