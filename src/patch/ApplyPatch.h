#pragma once
// Applying one patch folder of the kit to the installed archive that its patch index names.
#include <string>
#include <string_view>

#include "RunHost.h"

namespace pellorin {

// One row of the fixed table from the name of a patch index file to its archive.
struct PatchTarget {
  std::string_view foundName;       // the ".rpq" name as the folder search returns it
  std::string_view archiveSubpath;  // below the installation folder and "sollowen\"
  std::string_view indexName;       // the name under which the patch index is opened
};

// The row whose found name equals name exactly (letter case included), or nullptr.
const PatchTarget* FindPatchTarget(std::string_view name);

// Applies the patch folder folderName (the bare name the kit walk found) to its archive.
// A folder whose index the table does not know is skipped silently; a missing archive, a
// damaged package or archive, or an archive that cannot be written is reported through the
// host's message box and sets the stop flag. The archive is stamped with the package's
// version pair only when every member has been written and the tables committed. Before the
// first member is written the whole package is checked (index bounds, every data file the
// steps need, room in the archive's tables), so a refused package leaves the archive as it
// was. A patch index that cannot be opened or read raises the file stream's EFOpenError or
// EReadError, before anything is written; the archive is released on every path.
void ApplyArchivePatch(RunHost& host, const std::string& folderName);

}  // namespace pellorin
