#include "common/SystemSyncs.h"

#include <mutex>
#include <utility>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin::test {

using Flush = BOOL(WINAPI*)(HANDLE);

namespace {

std::mutex syncsLock;
std::vector<std::uint64_t> syncs;

std::uint64_t Identity(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return 0;
  return ((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow) ^
         (std::uint64_t{info.dwVolumeSerialNumber} * 0x9E3779B97F4A7C15u);
}

BOOL WINAPI RecordedFlush(HANDLE file) {
  // Through a pointer to a function of no parameters, as the system hands out any function.
  static const auto system = reinterpret_cast<Flush>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "FlushFileBuffers")));
  {
    const std::lock_guard<std::mutex> one(syncsLock);
    syncs.push_back(Identity(file));
  }
  return system(file);
}

}  // namespace

std::vector<std::uint64_t> TakeSystemSyncs() {
  const std::lock_guard<std::mutex> one(syncsLock);
  return std::exchange(syncs, {});
}

std::uint64_t SyncedIdentity(const std::string& path) {
  const UniqueHandle file(::CreateFileW(WideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.Valid() ? Identity(file.Get()) : 0;
}

}  // namespace pellorin::test

// The program calls FlushFileBuffers through its import entry; defined here, the entry leads
// to the recording flush instead of the system's.
#if defined(_WIN64)
extern "C" pellorin::test::Flush flushImport __asm__("__imp_FlushFileBuffers");
#else
extern "C" pellorin::test::Flush flushImport __asm__("__imp__FlushFileBuffers@4");
#endif
pellorin::test::Flush flushImport = pellorin::test::RecordedFlush;
