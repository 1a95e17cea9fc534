#pragma once
// The results of the archive library's operations: 0 (or a non-negative count) for success, a
// negative code for each refusal or failure. The hash chains and the builder report in the same
// codes, so they take them from here rather than from the archive object's header.
#include <cstdint>

namespace pellorin {

inline constexpr std::int32_t RPQ_OK = 0;            // done (also: member left alone, not older)
inline constexpr std::int32_t RPQ_OPEN_FAILED = -1;  // cannot be opened or is not a valid archive
inline constexpr std::int32_t RPQ_NAME_TAKEN = -2;   // the name already has a hash entry
inline constexpr std::int32_t RPQ_NO_ROOM = -3;      // the block ring would fill up, or no hash slot is free
inline constexpr std::int32_t RPQ_NO_UPDATE = -4;    // the archive has no "(listfile)", or no update is open
inline constexpr std::int32_t RPQ_NO_BLOCK = -5;     // the name has a hash entry but no block entry
inline constexpr std::int32_t RPQ_READ_FAILED = -6;  // member data short, or not decompressing to exactly fileSize
inline constexpr std::int32_t RPQ_WRITE_FAILED =
    -7;  // a seek or write of the update failed or fell short; the update is rolled back and dead
inline constexpr std::int32_t RPQ_NAME_REFUSED = -8;  // a name of 260 bytes or more, or "(listfile)" in any letter case
inline constexpr std::int32_t RPQ_TOO_LARGE = -9;  // would carry the file to 2 GiB, or a size beyond the result's range
inline constexpr std::int32_t RPQ_COMPRESS_FAILED =
    -10;  // compressing the list text yielded nothing; the update stays open
inline constexpr std::int32_t RPQ_NOT_UPDATABLE = -11;  // the archive cannot carry an update (invariant 7, RPQVerify.h)
inline constexpr std::int32_t RPQ_UPDATE_OPEN = -12;  // an update is open: BeginUpdate again, or SetVersion before Commit
inline constexpr std::int32_t RPQ_NOT_OPEN = -13;     // no archive is open
inline constexpr std::int32_t RPQ_IN_USE = -14;       // another update holds the archive, or changed it since Open
inline constexpr std::int32_t RPQ_BEING_READ = -15;  // readers hold the archive (Reading holds only): no update starts
inline constexpr std::int32_t RPQ_NO_MEMORY = -16;   // a buffer the call needs cannot be had; nothing was written

}  // namespace pellorin
