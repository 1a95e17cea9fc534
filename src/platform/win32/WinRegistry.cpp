// The Windows host's registry, one division of the back end: the machine's own
// HKEY_LOCAL_MACHINE (Host::OpenRegistry) through RegOpenKeyExW and RegQueryValueExW, opened
// for reading only.
#include <string_view>
#include <vector>

#include "platform/RegistryFile.h"
#include "platform/UniqueOwner.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

// Owner of an open key.
struct KeyTraits {
  using Handle = HKEY;
  static HKEY Empty() { return nullptr; }
  static bool Holds(HKEY key) { return key != nullptr; }
  static bool Close(HKEY key) { return ::RegCloseKey(key) == ERROR_SUCCESS; }
};
using UniqueKey = UniqueOwner<KeyTraits>;

// A normalized path under SOFTWARE, but not one that names the 32-bit view's own key: those are
// the paths that a 32-bit program is redirected for.
bool IsRedirected(std::string_view path) {
  constexpr std::string_view kSoftware = "SOFTWARE", kWow64 = "SOFTWARE\\WOW6432NODE";
  auto atOrBelow = [&](std::string_view key) {
    return path.substr(0, key.size()) == key && (path.size() == key.size() || path[key.size()] == '\\');
  };
  return atOrBelow(kSoftware) && !atOrBelow(kWow64);
}

// The open key, and the view it was found in: keys below it are looked for there too.
class WinRegistry final : public HostRegistry {
public:
  bool OpenKey(const std::string& key) override {
    const bool fromRoot = (!key.empty() && key.front() == '\\') || key_.Get() == nullptr;
    // The system takes neither a leading separator nor empty parts.
    const std::string path = NormalizeKeyPath(key);
    const HKEY base = fromRoot ? win32::kLocalMachine : key_.Get();
    std::vector<REGSAM> views{KEY_WOW64_64KEY};
    if (!fromRoot) views = {view_};
    else if (IsRedirected(path)) views = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    for (REGSAM view : views) {
      HKEY opened = nullptr;
      if (::RegOpenKeyExW(base, WideText(path).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) continue;
      key_ = UniqueKey(opened);
      view_ = view;
      return true;
    }
    return false;
  }

  std::optional<RegistryValue> ReadValue(const std::string& name) override {
    if (key_.Get() == nullptr) return std::nullopt;
    const std::wstring wideName = WideText(name);
    RegistryValue value;
    DWORD size = 0;
    LSTATUS status = ERROR_MORE_DATA;
    // Asked again while the value grows between the call that sizes it and the one that reads it.
    while (status == ERROR_MORE_DATA) {
      value.data.resize(size);
      DWORD type = 0;
      status = ::RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, size == 0 ? nullptr : value.data.data(),
                                  &size);
      value.type = type;
      if (status == ERROR_SUCCESS && value.data.size() < size) status = ERROR_MORE_DATA;  // it was only sized
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.data.resize(size);
    return value;
  }

  void CloseKey() override {
    key_.Close();
    view_ = 0;
  }

private:
  UniqueKey key_;
  REGSAM view_ = 0;
};

}  // namespace

std::unique_ptr<HostRegistry> WinHost::OpenRegistry() { return std::make_unique<WinRegistry>(); }

}  // namespace pellorin
