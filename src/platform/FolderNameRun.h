#pragma once
// What a run learns of its folders' names, kept for the length of the run. Mapping a name
// that does not exist in its exact letter case (platform/WinPath) has to rule out a twin in
// another case; without this, that is a read of the whole folder for every new file.
namespace pellorin {

// While one lives, the path mapping keeps each folder's names once it has read them, and the
// file copy (platform/CopyFile) adds each name it creates. A folder that changes otherwise
// (its modification time or identity moves on) is read again at its next lookup. The names are
// dropped when the last one goes. One per run, on the thread that makes the run's copies. On
// Windows, where the file system matches letter case itself, only the file copy uses them: a
// destination missing from its folder's names is new without a lookup of a name not there.
class FolderNameRun {
public:
  FolderNameRun();
  ~FolderNameRun();
  FolderNameRun(const FolderNameRun&) = delete;
  FolderNameRun& operator=(const FolderNameRun&) = delete;
};

}  // namespace pellorin
