/*
 * Opens the file read-only, tries once for the Reading hold, and releases a hold it got before
 * file_ goes.
 */
#include "archive/ArchiveReadingHold.h"

#include "support/FileLifecycle.h"

namespace pellorin {

ArchiveReadingHold::ArchiveReadingHold(const std::string& path)
    : file_(FileOpenRW(path.c_str(), FILE_MODE_READ_SHARED, FILE_ATTRIBUTE_NORMAL)) {
  held_ = Opened() && FileTakeHold(file_.Get(), Hold::Reading);
}

ArchiveReadingHold::~ArchiveReadingHold() {
  if (held_) FileReleaseHold(file_.Get());
}

}  // namespace pellorin
