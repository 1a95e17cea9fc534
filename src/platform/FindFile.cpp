#include "platform/FindFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/HostAttributes.h"
#include "platform/WinPath.h"
#include "platform/Wildcard.h"

namespace pellorin {

struct FoundEntry {
  std::string name;
  std::string key;  // the name upper-cased, the sort key
  std::uint32_t attr;
  std::uint64_t size;
};

struct FindState {
  std::vector<FoundEntry> entries;
  std::size_t next = 0;
};

namespace {

constexpr std::uint32_t kMaskedBits = faHidden | faSysFile | faVolumeID | faDirectory;

class DirCloser {
public:
  explicit DirCloser(DIR* dir) : dir_(dir) {}
  ~DirCloser() { closedir(dir_); }
  DirCloser(const DirCloser&) = delete;
  DirCloser& operator=(const DirCloser&) = delete;

private:
  DIR* dir_;
};

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// Ordinal comparison: bytes compared as unsigned values.
bool OrdinalLess(std::string_view x, std::string_view y) {
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
    return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
  });
}

bool ComesBefore(const FoundEntry& a, const FoundEntry& b) {
  bool aDot = IsDotEntry(a.name), bDot = IsDotEntry(b.name);
  if (aDot != bDot) return aDot;
  if (a.key != b.key) return OrdinalLess(a.key, b.key);
  return OrdinalLess(a.name, b.name);
}

bool ReadFolder(const std::string& folder, std::string_view wildcard, std::uint32_t mask,
                std::vector<FoundEntry>& entries) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  DirCloser closer(dir);
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!MatchesWildcard(wildcard, name)) continue;
    std::string hostPath = prefix + std::string(name);
    struct stat st {};
    // A dangling link is still an entry: it shows as a file, as its link would on Windows.
    if (stat(hostPath.c_str(), &st) != 0 && lstat(hostPath.c_str(), &st) != 0) continue;
    std::uint32_t attr = HostAttributes(hostPath, name, st);
    if ((attr & kMaskedBits & ~mask) != 0) continue;
    std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    entries.push_back({std::string(name), AsciiUpperCase(name), attr, size});
  }
  std::sort(entries.begin(), entries.end(), ComesBefore);
  return true;
}

void Fill(TSearchRec& rec, const FoundEntry& entry) {
  rec.Name = entry.name;
  rec.Attr = entry.attr;
  rec.Size = entry.size;
}

}  // namespace

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;
TSearchRec::TSearchRec(TSearchRec&&) noexcept = default;
TSearchRec& TSearchRec::operator=(TSearchRec&&) noexcept = default;

int FindFirst(const std::string& pattern, std::uint32_t attr, TSearchRec& rec) {
  FindClose(rec);
  std::string folderText = ExtractFilePath(pattern);
  std::string wildcard = ExtractFileName(pattern);
  std::string folder = folderText.empty() ? std::string(".") : ToHostPath(folderText);
  auto state = std::make_unique<FindState>();
  if (!ReadFolder(folder, wildcard, attr, state->entries)) return kFindNoFolder;
  if (state->entries.empty()) return kFindNoMatch;
  Fill(rec, state->entries.front());
  state->next = 1;
  rec.state_ = std::move(state);
  return 0;
}

int FindNext(TSearchRec& rec) {
  if (!rec.state_ || rec.state_->next >= rec.state_->entries.size()) return kFindNoMore;
  Fill(rec, rec.state_->entries[rec.state_->next++]);
  return 0;
}

void FindClose(TSearchRec& rec) { rec.state_.reset(); }

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(ToHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace pellorin
