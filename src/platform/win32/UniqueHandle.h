#pragma once
// Owner of a Win32 handle of a file or folder: closes it when it goes.
#include "platform/UniqueOwner.h"
#include "platform/win32/Windows.h"

namespace pellorin {

struct HandleTraits {
  using Handle = HANDLE;
  static HANDLE Empty() { return win32::kInvalidHandle; }
  static bool Holds(HANDLE handle) { return handle != win32::kInvalidHandle && handle != nullptr; }
  static bool Close(HANDLE handle) { return ::CloseHandle(handle) != 0; }
};

using UniqueHandle = UniqueOwner<HandleTraits>;

}  // namespace pellorin
