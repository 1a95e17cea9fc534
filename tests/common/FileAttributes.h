#pragma once
// Windows file attributes given to a test's files, so that the same rows run on both hosts:
// on Windows they are the file's own attributes; on Linux read-only is the permission bits
// and the other bits are the text Wine keeps in the user.DOSATTRIB extended attribute.
#include <cstdint>
#include <string>

namespace pellorin::test {

// Makes the file or folder read-only (on Linux: nobody may write it; Wine keeps no read-only
// bit on a folder). Throws on failure.
void SetReadOnly(const std::string& path);

// Stores the attribute bits (hidden 2, system 4, archive 32 ...) on the file or folder; a
// folder stays a folder whatever the bits say. False where the host cannot keep them (a Linux
// file system without user extended attributes).
bool SetAttributeBits(const std::string& path, std::uint32_t bits);

}  // namespace pellorin::test
