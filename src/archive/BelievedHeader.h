#pragma once
// The header of an archive read on its own, for a caller that only needs the version pair to
// know whether an update would change the archive, also when RPQ::Open refuses the archive:
// when it is read-only (Open wants to write), or when its tables break an invariant
// (RPQVerify.h).
#include <optional>
#include <string_view>

#include "archive/RPQFormat.h"

namespace pellorin {

// Opens the archive at path (Windows-style or host) for reading only, others may read and
// write it, and reads its 48-byte head; nothing is written or rolled back. The header is
// given only when it can be believed to be the archive's:
//  - it is read under a Reading hold (FileTakeHold), so that no update under way is read
//    half done;
//  - no journal lies beside the archive: an update cut short leaves a header that may be the
//    update's until Open has rolled it back (JournalFormat.h);
//  - its preamble is valid and its fields pass their own checks (LoadHeader: invariants 1 to
//    3, both tables within the file). The tables themselves are not read.
// Otherwise nullopt, also for a path of 260 bytes or more or a file that cannot be opened for
// reading.
std::optional<RPQHeader> ReadBelievedHeader(std::string_view path);

}  // namespace pellorin
