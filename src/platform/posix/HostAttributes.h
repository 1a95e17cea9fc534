#pragma once
// The Win32 attribute word of a host file, as directory search reports it and as file copy
// checks a destination (see platform/FindFile.h for the rules).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellorin {

// The attribute word of the entry at hostPath whose own name is name, given its stat.
std::uint32_t HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& st);
// The same from its stored attribute bits (ParseDosAttrib), when they are read already.
std::uint32_t HostAttributesWith(std::uint32_t stored, std::string_view name, const struct stat& st);

// The same for a path that is looked up here (links followed; a dangling link counts as a
// file); nothing when the path does not exist.
std::optional<std::uint32_t> HostAttributes(const std::string& hostPath);
// The same for an entry whose own stat (lstat) is known: a link is followed from it.
std::uint32_t HostAttributesFrom(const std::string& hostPath, const struct stat& own);

// The stored Windows attributes' value (user.DOSATTRIB) of the file at hostPath, which lies on
// device (its st_dev), into value: its length, or -1 with errno (ENODATA: none; ENOTSUP: the
// file system keeps none, which is then remembered for the device and not asked again).
ssize_t StoredAttributesValue(const std::string& hostPath, dev_t device, char* value, std::size_t size);
// The same of the file open as fd.
ssize_t StoredAttributesValue(int fd, dev_t device, char* value, std::size_t size);

// The attribute bits of a user.DOSATTRIB value: "0x" and up to eight hex digits, ended by
// the end of the value or a NUL. Anything else (a binary record, say) gives 0.
std::uint32_t ParseDosAttrib(std::string_view value);

}  // namespace pellorin
