#pragma once
// The Win32 attribute word of a host file, as directory search reports it and as file copy
// checks a destination (see platform/FindFile.h for the rules).
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellorin {

// The attribute word of the entry at hostPath whose own name is name, given its stat.
std::uint32_t HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& st);

// The same for a path that is looked up here (links followed; a dangling link counts as a
// file); nothing when the path does not exist.
std::optional<std::uint32_t> HostAttributes(const std::string& hostPath);

// The attribute bits of a user.DOSATTRIB value: "0x" and up to eight hex digits, ended by
// the end of the value or a NUL. Anything else (a binary record, say) gives 0.
std::uint32_t ParseDosAttrib(std::string_view value);

}  // namespace pellorin
