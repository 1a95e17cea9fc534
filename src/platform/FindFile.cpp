/*
 * Runs a folder search from a snapshot. FindFirst reads the whole folder, drops the entries the
 * mask refuses, sorts the rest and keeps them in the record's FindState. FindNext then only steps
 * through that list, without going back to the disk, until FindClose or the record's destructor
 * frees it.
 */
#include "platform/FindFile.h"

#include <algorithm>
#include <vector>

#include "platform/FolderEntries.h"
#include "platform/NtfsOrder.h"
#include "platform/WinPath.h"

namespace pellorin {

struct FoundEntry {
  std::string name;
  std::u16string key;  // the sort key (platform/NtfsOrder.h)
  std::uint32_t attr;
  std::uint64_t size;
};

struct FindState {
  std::vector<FoundEntry> entries;
  // Index of the entry that FindNext gives out next; those before it have been given.
  std::size_t next = 0;
};

namespace {

constexpr std::uint32_t kMaskedBits = faHidden | faSysFile | faVolumeID | faDirectory;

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
  // Equal keys mean names that differ at most in case as the volume sees it, so the bytes decide:
  // "A" (0x41) comes before "a" (0x61).
  if (a.key != b.key) return a.key < b.key;  // char16_t compares as unsigned
  return OrdinalLess(a.name, b.name);
}

bool ReadFolder(const std::string& folder, std::string_view wildcard, std::uint32_t mask,
                std::vector<FoundEntry>& entries) {
  std::vector<FolderEntry> found;
  if (!ReadFolderEntries(folder, wildcard, found)) return false;
  for (FolderEntry& entry : found) {
    if (!SearchTakes(entry.attr, mask)) continue;
    // The key is made once for each entry, not at every comparison, and before the name is moved
    // away on the next line.
    std::u16string key = NtfsSortKey(entry.name);
    entries.push_back({std::move(entry.name), std::move(key), entry.attr, entry.size});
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

// For a hidden folder, attr 18 (2 + 16), and mask 16, bit 2 is left over and the entry is refused.
// Read-only, archive and device bits never refuse one.
bool SearchTakes(std::uint32_t attr, std::uint32_t mask) { return (attr & kMaskedBits & ~mask) == 0; }

// Defaulted here and not in the header, because unique_ptr can destroy a FindState only where that
// type is complete.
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
  // The state goes into rec only on success, so after a failure FindNext finds no open search and
  // returns kFindNoMore.
  rec.state_ = std::move(state);
  return 0;
}

int FindNext(TSearchRec& rec) {
  // At the end rec keeps the last entry's values, and further calls give the same result.
  if (!rec.state_ || rec.state_->next >= rec.state_->entries.size()) return kFindNoMore;
  Fill(rec, rec.state_->entries[rec.state_->next++]);
  return 0;
}

void FindClose(TSearchRec& rec) { rec.state_.reset(); }

}  // namespace pellorin
