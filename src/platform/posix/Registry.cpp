/*
 * Answers registry reads from the Wine prefix's system.reg. Opening a key parses the whole text in
 * one pass, and KeyCollector gathers the values of the wanted key and of its 32-bit twin; the open
 * then picks one and moves its values into State, where ReadString looks them up. The text is read
 * once per TRegistry, so later changes to the file are not seen by that object.
 */
#include "platform/Registry.h"

#include <map>
#include <optional>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/FileStream.h"
#include "platform/RegistryFile.h"
#include "platform/posix/WinePrefix.h"

namespace pellorin {
namespace {

// A system.reg larger than this is no registry that Wine wrote.
constexpr std::uint64_t kMaxFileSize = 256u << 20;

constexpr std::string_view kSoftware = "SOFTWARE";
constexpr std::string_view kWow64 = "SOFTWARE\\WOW6432NODE";

// Compares exactly, so both sides must already be normalized. The separator check keeps SOFTWAREX
// from counting as below SOFTWARE; an empty key is the root, above everything.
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

  // A listed subkey proves that its parents exist, but only an exact match collects values. The
  // loop runs on after a match because SOFTWARE\WOW6432NODE\X lies below both candidates when
  // SOFTWARE is opened.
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

  // Needs a preceding Key that returned true: current_ is null otherwise.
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

}  // namespace

struct TRegistry::State {
  const std::optional<std::string>& FileText() {
    // A failed read is remembered too, and not tried again.
    if (!fileRead) {
      fileText = ReadWholeFile(WinePrefix() + "/system.reg");
      fileRead = true;
    }
    return fileText;
  }

  bool fileRead = false;
  std::optional<std::string> fileText;
  bool keyOpen = false;
  std::string keyPath;                          // normalized
  std::map<std::string, RegistryValue> values;  // by upper-cased name
};

TRegistry::TRegistry() : state_(std::make_unique<State>()) {}
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (root_ != HKEY_LOCAL_MACHINE) return false;
  const std::optional<std::string>& text = state_->FileText();
  if (!text) return false;

  bool absolute = !key.empty() && key.front() == '\\';
  // A relative key continues from the open one, which may already be the WOW6432NODE twin; the
  // test below then keeps it from being redirected twice.
  std::string path = NormalizeKeyPath(absolute || !state_->keyOpen ? key : state_->keyPath + "\\" + key);
  std::vector<std::string> candidates{path};
  bool software = IsAtOrBelow(path, kSoftware) && !IsAtOrBelow(path, kWow64);
  // SOFTWARE\ACME gives SOFTWARE\WOW6432NODE\ACME.
  if (software) candidates.push_back(std::string(kWow64) + path.substr(kSoftware.size()));

  KeyCollector collector(candidates);
  if (!ParseRegistryText(*text, collector)) return false;
  std::size_t chosen = 0;
  // Decided after the parse, since the file itself tells whether the prefix is 64-bit. Without a
  // twin the plain key is used.
  if (software && collector.Win64() && collector.Exists(1)) chosen = 1;
  if (!collector.Exists(chosen)) return false;

  // Changed only on success: a failed open leaves the earlier key open.
  state_->keyOpen = true;
  state_->keyPath = candidates[chosen];
  state_->values = std::move(collector.Values(chosen));
  return true;
}

// A closed key or missing name gives an empty string; only a non-text type throws.
std::string TRegistry::ReadString(const std::string& name) {
  if (!state_->keyOpen) return {};
  auto it = state_->values.find(AsciiUpperCase(name));
  if (it == state_->values.end()) return {};
  if (it->second.type != REG_SZ && it->second.type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return RegistryText(it->second);
}

// Keeps the file text, so reopening parses again without reading.
void TRegistry::CloseKey() {
  state_->keyOpen = false;
  state_->keyPath.clear();
  state_->values.clear();
}

}  // namespace pellorin
