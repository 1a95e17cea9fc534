// Windows matches a name in any letter case itself, so a run has nothing of its folders to keep.
#include "platform/FolderNameRun.h"

namespace pellorin {

FolderNameRun::FolderNameRun() = default;
FolderNameRun::~FolderNameRun() = default;

}  // namespace pellorin
