#pragma once
// Directory search in the Windows style over a host folder.
//
// A pattern is a Windows-style path (platform/WinPath) whose last part is a wildcard: "*"
// stands for any run of bytes, "?" for any one byte, every other byte for itself without
// regard to ASCII letter case. "*.*" matches every name, also names without a dot, as on
// Windows. (Windows itself would also match the 8.3 short names; the search never does, so
// "*.rpq" matches only names that really end in ".rpq".)
//
// On Windows each entry carries the attribute word the system keeps for it (a link's own, not
// its target's). On Linux the word is made from the host file:
//   faDirectory  for a folder (the host decides; a stored attribute never sets or clears it)
//   faReadOnly   when the owner may not write it
//   faHidden     for a name that starts with a dot ("." and ".." excepted)
//   faArchive    for anything that is not a folder
//   faDevice     for what is neither a folder nor a regular file (a fifo, a socket, a device)
//   and every other bit stored as text ("0x22") in the user.DOSATTRIB extended attribute,
//   where Wine and Samba keep the Windows attributes.
// An entry is passed over when its word holds any of the bits faHidden, faSysFile,
// faVolumeID or faDirectory that the search's mask lacks.
//
// "." and ".." come first, then the other entries in the order a Windows volume returns them
// (platform/NtfsOrder.h: UTF-16 units upper-cased by the Unicode simple mapping); names that
// differ only in case follow in ordinal order of their own bytes. (Names still match a pattern,
// and paths their folders' entries, with only the ASCII letters folded.) The folder is read whole when the search
// opens; later changes to it are not seen by that search.
#include <cstdint>
#include <memory>
#include <string>

namespace pellorin {

inline constexpr std::uint32_t faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16,
                               faArchive = 32, faDevice = 64;

// FindFirst's result when the folder was read but nothing matched.
inline constexpr int kFindNoMatch = 2;
// FindFirst's result when the folder could not be read (missing, not a folder, no access).
inline constexpr int kFindNoFolder = 3;
// FindNext's result at the end of the search (and on a search that is not open).
inline constexpr int kFindNoMore = 18;

struct FindState;

struct TSearchRec {
  std::string Name;
  std::uint32_t Attr = 0;
  std::uint64_t Size = 0;  // bytes of a file; 0 for a folder

  TSearchRec();
  ~TSearchRec();
  TSearchRec(TSearchRec&&) noexcept;
  TSearchRec& operator=(TSearchRec&&) noexcept;
  TSearchRec(const TSearchRec&) = delete;
  TSearchRec& operator=(const TSearchRec&) = delete;

private:
  friend int FindFirst(const std::string& pattern, std::uint32_t attr, TSearchRec& rec);
  friend int FindNext(TSearchRec& rec);
  friend void FindClose(TSearchRec& rec);
  std::unique_ptr<FindState> state_;
};

// Whether a search with this mask takes an entry with this attribute word (above).
bool SearchTakes(std::uint32_t attr, std::uint32_t mask);

// Opens a search and fills rec with its first entry: 0 when one was found, kFindNoMatch or
// kFindNoFolder when not (the search is then closed). A search still open in rec is closed first.
int FindFirst(const std::string& pattern, std::uint32_t attr, TSearchRec& rec);
// Fills rec with the next entry: 0 when there was one, kFindNoMore at the end.
int FindNext(TSearchRec& rec);
// Ends the search; harmless when none is open. The record's destructor does the same.
void FindClose(TSearchRec& rec);

// Host::FileExists of the host in use (see platform/Host.h).
bool FileExists(const std::string& path);

}  // namespace pellorin
