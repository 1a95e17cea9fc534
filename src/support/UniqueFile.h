#pragma once
// Owner of a handle of the file access layer: closes it (FileCloseHandle) when it goes.
#include "platform/UniqueOwner.h"
#include "support/FileAccess.h"

namespace pellorin {

struct FileHandleTraits {
  using Handle = FileHandle;
  static FileHandle Empty() { return INVALID_HANDLE_VALUE; }
  // 0 is never a handle (FileAccess.h), and INVALID_HANDLE_VALUE is what a failed open returns.
  static bool Holds(FileHandle handle) { return handle != INVALID_HANDLE_VALUE && handle != 0; }
  static bool Close(FileHandle handle) { return FileCloseHandle(handle) != 0; }
};

using UniqueFile = UniqueOwner<FileHandleTraits>;

}  // namespace pellorin
