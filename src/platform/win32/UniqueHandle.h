#pragma once
// Owner of a Win32 handle of a file or folder: closes it when it goes.
#include <utility>

#include "platform/win32/Windows.h"

namespace pellorin {

class UniqueHandle {
public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, win32::kInvalidHandle)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, win32::kInvalidHandle);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != win32::kInvalidHandle && handle_ != nullptr; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const HANDLE handle = std::exchange(handle_, win32::kInvalidHandle);
    return handle == win32::kInvalidHandle || handle == nullptr || ::CloseHandle(handle) != 0;
  }

private:
  HANDLE handle_ = win32::kInvalidHandle;
};

}  // namespace pellorin
