#pragma once
// The file access layer: the handful of raw file calls through which an archive does all of
// its input and output, over the files of the host in use (platform/Host.h: OpenFile and
// HostFile, whose contracts these keep). Positions are 32-bit and stay below 2 GiB; nothing
// here reports, logs or throws: every failure is in the result.
#include <cstdint>
#include <optional>

#include "platform/HostFailure.h"

namespace pellorin {

// A file of the host in use: the address of the HostFile the handle owns until
// FileCloseHandle. 0 is never a valid handle: the archive keeps 0 for "no file".
using FileHandle = std::intptr_t;

inline constexpr FileHandle INVALID_HANDLE_VALUE = -1;
inline constexpr std::uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

inline constexpr std::uint32_t FILE_BEGIN = 0;
inline constexpr std::uint32_t FILE_CURRENT = 1;
inline constexpr std::uint32_t FILE_END = 2;

inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr std::uint32_t FILE_FLAG_WRITE_THROUGH = 0x80000000u;

// Mode 0x42: read and write access, other openers may read and write.
inline constexpr std::uint32_t FILE_MODE_READ_WRITE_SHARED = 0x42;
// Mode 0x40: read access only, other openers may read and write; it takes the file from nobody.
inline constexpr std::uint32_t FILE_MODE_READ_SHARED = 0x40;
// Mode 0x02: read and write access, shared with nobody. A rollback journal is opened so, so
// that the journal of an update still under way in another program (which holds it locked)
// is never taken for a dead one.
inline constexpr std::uint32_t FILE_MODE_READ_WRITE_EXCLUSIVE = 0x02;

// The largest position a file of this layer can reach: 2 GiB minus one byte.
inline constexpr std::uint32_t kMaxFilePosition = 0x7FFFFFFFu;

// Host::OpenFile (see platform/Host.h).
FileHandle FileOpenRW(const char* path, std::uint32_t mode, std::uint32_t flagsAndAttributes);
// Why a FileOpenRW of a path returned INVALID_HANDLE_VALUE, asked right after it on the same
// thread: the host's failure of the open (Host::LastFailure).
std::optional<HostFailure> FileOpenFailure();

// HostFile::Read.
std::uint32_t FileReadCount(FileHandle handle, void* destination, std::uint32_t count);

// HostFile::Write, cut short rather than carry the position past kMaxFilePosition.
std::uint32_t FileWriteCount(FileHandle handle, const void* source, std::uint32_t count);

// Moves the position; returns the new position from the start, or INVALID_SET_FILE_POINTER
// when the move fails or would reach 2 GiB (the position is then unchanged).
std::uint32_t FileSeekTo(FileHandle handle, std::int32_t distance, std::uint32_t origin);

// The current position, or INVALID_SET_FILE_POINTER.
std::uint32_t FileTell(FileHandle handle);

// The file's length, leaving the position where it was; INVALID_SET_FILE_POINTER when the
// file is 2 GiB or longer or the handle is bad.
std::uint32_t FileLength(FileHandle handle);

// Closes the file (HostFile::Close): nonzero on success, 0 on failure.
int FileCloseHandle(FileHandle handle);

}  // namespace pellorin
