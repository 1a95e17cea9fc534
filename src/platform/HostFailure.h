#pragma once
// A failure of the host's (platform/Host.h), with the system's reason for it.
#include <cstdint>
#include <string>
#include <string_view>

namespace pellorin {

// A call of the host that failed, with the system's reason, as the host that refused it had it.
struct HostFailure {
  std::string doing;       // what was being done: "open", "create", "rename", "remove", "copy" ...
  std::uint32_t code = 0;  // the system's code for it (errno; GetLastError), 0 where the host refused by itself
  std::string reason;      // the system's text for the code, or the host's own (kReadOnlyReason)
};

// The reason of a host that refuses a read-only file for writing by itself (HostFile's opens),
// on either host.
inline constexpr std::string_view kReadOnlyReason = "the file is read-only";

}  // namespace pellorin
