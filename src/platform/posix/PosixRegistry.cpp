// The Linux host's registry, one division of the back end: the machine's registry is the Wine
// prefix's system.reg (Host::OpenRegistry), read through a file stream and parsed by
// platform/RegistryFile, with the 32-bit view of a 64-bit prefix tried first.
#include <map>
#include <optional>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/FileStream.h"
#include "platform/RegistryFile.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/WinePrefix.h"

namespace pellorin {
namespace {

// A system.reg larger than this is no registry that Wine wrote.
constexpr std::uint64_t kMaxFileSize = 256u << 20;

constexpr std::string_view kSoftware = "SOFTWARE";
constexpr std::string_view kWow64 = "SOFTWARE\\WOW6432NODE";

bool IsAtOrBelow(std::string_view path, std::string_view key) {
  if (key.empty()) return true;
  return path.substr(0, key.size()) == key && (path.size() == key.size() || path[key.size()] == '\\');
}

// Collects, in one pass, whether each candidate key exists and the values of each.
class KeyCollector : public RegistrySink {
public:
  explicit KeyCollector(std::vector<std::string> candidates)
      : candidates_(std::move(candidates)), found_(candidates_.size()) {}

  void Arch(std::string_view arch) override { win64_ = arch == "win64"; }

  bool Key(const std::string& path) override {
    std::string normalized = NormalizeKeyPath(path);
    current_ = nullptr;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      if (!IsAtOrBelow(normalized, candidates_[i])) continue;
      found_[i].exists = true;
      if (normalized.size() == candidates_[i].size()) current_ = &found_[i].values;
    }
    return current_ != nullptr;
  }

  void Value(const std::string& name, RegistryValue value) override {
    (*current_)[AsciiUpperCase(name)] = std::move(value);
  }

  bool Win64() const { return win64_; }
  bool Exists(std::size_t i) const { return found_[i].exists; }
  std::map<std::string, RegistryValue>& Values(std::size_t i) { return found_[i].values; }

private:
  struct Found {
    bool exists = false;
    std::map<std::string, RegistryValue> values;
  };
  std::vector<std::string> candidates_;
  std::vector<Found> found_;
  std::map<std::string, RegistryValue>* current_ = nullptr;
  bool win64_ = false;
};

std::optional<std::string> ReadWholeFile(const std::string& path) {
  try {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    if (stream.Size() > kMaxFileSize) return std::nullopt;
    std::string text(static_cast<std::size_t>(stream.Size()), '\0');
    text.resize(stream.Read(text.data(), text.size()));
    return text;
  } catch (const EFOpenError&) {
    return std::nullopt;
  } catch (const EReadError&) {
    return std::nullopt;
  }
}

// The prefix's registry file, read at the first open, and the open key's values.
class PosixRegistry final : public HostRegistry {
public:
  bool OpenKey(const std::string& key) override {
    const std::optional<std::string>& text = FileText();
    if (!text) return false;

    bool absolute = !key.empty() && key.front() == '\\';
    std::string path = NormalizeKeyPath(absolute || !keyOpen_ ? key : keyPath_ + "\\" + key);
    std::vector<std::string> candidates{path};
    bool software = IsAtOrBelow(path, kSoftware) && !IsAtOrBelow(path, kWow64);
    if (software) candidates.push_back(std::string(kWow64) + path.substr(kSoftware.size()));

    KeyCollector collector(candidates);
    if (!ParseRegistryText(*text, collector)) return false;
    std::size_t chosen = 0;
    if (software && collector.Win64() && collector.Exists(1)) chosen = 1;
    if (!collector.Exists(chosen)) return false;

    keyOpen_ = true;
    keyPath_ = candidates[chosen];
    values_ = std::move(collector.Values(chosen));
    return true;
  }

  std::optional<RegistryValue> ReadValue(const std::string& name) override {
    if (!keyOpen_) return std::nullopt;
    auto it = values_.find(AsciiUpperCase(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  void CloseKey() override {
    keyOpen_ = false;
    keyPath_.clear();
    values_.clear();
  }

private:
  const std::optional<std::string>& FileText() {
    if (!fileRead_) {
      fileText_ = ReadWholeFile(WinePrefix() + "/system.reg");
      fileRead_ = true;
    }
    return fileText_;
  }

  bool fileRead_ = false;
  std::optional<std::string> fileText_;
  bool keyOpen_ = false;
  std::string keyPath_;                          // normalized
  std::map<std::string, RegistryValue> values_;  // by upper-cased name
};

}  // namespace

std::unique_ptr<HostRegistry> PosixHost::OpenRegistry() { return std::make_unique<PosixRegistry>(); }

}  // namespace pellorin
