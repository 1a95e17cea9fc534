#pragma once
// The Windows host (the Win32 API itself, UTF-16 at every call): files and folders in
// WinHost.cpp, copies in CopyFile.cpp; see platform/Host.h for each call's contract.
#include "platform/SystemHost.h"

namespace pellorin {

class WinHost final : public SystemHost {
public:
  std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                     std::uint32_t flagsAndAttributes) override;
  std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& hostPath) override;
  bool SyncFolderOf(const std::string& hostPath) override;

  std::unique_ptr<StagedCopy> StageCopy(const std::string& source, const std::string& destination, bool failIfExists,
                                        Host& steps) override;
  bool SyncStaged(std::span<StagedCopy* const> copies) override;
  std::unique_ptr<HostFile> CreateCopyTemp(const std::string& folder, const std::string& name,
                                           std::uint32_t permissions) override;
  bool PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace) override;
  void RemoveStaleCopyTemps(const std::string& folder, Host& steps) override;
  bool RemoveHeldFile(HostFile& file) override;
};

}  // namespace pellorin
