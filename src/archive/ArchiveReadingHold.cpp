/*
 * Opens the file and tries once for a Reading hold; the destructor releases the hold before
 * closing the handle it was taken on.
 */
#include "archive/ArchiveReadingHold.h"

#include "support/FileLifecycle.h"

namespace pellorin {

ArchiveReadingHold::ArchiveReadingHold(const std::string& path)
    : handle_(FileOpenRW(path.c_str(), FILE_MODE_READ_SHARED, FILE_ATTRIBUTE_NORMAL)) {
  held_ = Opened() && FileTakeHold(handle_, Hold::Reading);
}

ArchiveReadingHold::~ArchiveReadingHold() {
  if (held_) FileReleaseHold(handle_);
  if (Opened()) FileCloseHandle(handle_);
}

}  // namespace pellorin
