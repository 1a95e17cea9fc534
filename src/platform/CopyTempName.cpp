/*
 * Makes the temporary name for a file copy and recognises such names again. CopyTempName and
 * IsCopyTempName must keep to one form, because CopyTempsIn returns only names that the check
 * accepts. The digit count stands both in kSuffixDigits and in the snprintf format, so the two
 * change together.
 */
#include "platform/CopyTempName.h"

#include <algorithm>
#include <cstdio>

#include "platform/FindFile.h"
#include "platform/FolderEntries.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kSuffixDigits = 16;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The name's first bytes, at most room of them, ending before a UTF-8 character is split;
// at least its first character.
std::string_view Shortened(std::string_view name, std::size_t room) {
  if (name.size() <= room) return name;
  // name[end] is the first byte left out; while it is a continuation byte, the cut would split a
  // character and moves back.
  std::size_t end = room;
  while (end > 0 && IsUtf8Continuation(name[end])) --end;
  if (end == 0) {
    end = 1;
    while (end < name.size() && IsUtf8Continuation(name[end])) ++end;
  }
  return name.substr(0, end);
}

}  // namespace

std::string CopyTempName(std::string_view destinationName, std::uint64_t suffix) {
  char digits[kSuffixDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(suffix));
  // Two dots, 16 digits and the 4-byte ending take 22 of the 255 bytes, which leaves 233 for the
  // destination's name.
  const std::size_t room = kMaxTempNameBytes - (2 + kSuffixDigits + kTempEnd.size());
  return "." + std::string(Shortened(destinationName, room)) + "." + digits + std::string(kTempEnd);
}

bool IsCopyTempName(std::string_view name) {
  // ".", at least one byte of name, ".", the digits, ".tmp"
  const std::size_t tail = 1 + kSuffixDigits + kTempEnd.size();
  // The length test (at least 23 bytes) comes first, so that the offsets counted back from the end
  // stay inside the name.
  if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kTempEnd)) return false;
  const std::string_view digits = name.substr(name.size() - kTempEnd.size() - kSuffixDigits, kSuffixDigits);
  return name[name.size() - tail] == '.' && std::all_of(digits.begin(), digits.end(), IsLowerHex);
}

std::vector<std::string> CopyTempsIn(const std::string& folder) {
  const std::string host = WithTrailingSeparator(ToHostPath(folder));
  std::vector<FolderEntry> entries;
  std::vector<std::string> temps;
  // The wildcard ignores letter case and the digits, so it only narrows the list for
  // IsCopyTempName.
  if (!ReadFolderEntries(host.empty() ? "." : host, ".*.tmp", entries)) return temps;
  for (const FolderEntry& entry : entries)
    if (IsCopyTempName(entry.name) && (entry.attr & faDirectory) == 0) temps.push_back(host + entry.name);
  return temps;
}

}  // namespace pellorin
