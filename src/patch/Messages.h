#pragma once
// Every text that a patch run shows to the user, so that the windows and the console tool
// say the same things.
#include <string>
#include <string_view>

namespace pellorin::messages {

// Caption of the boxes that end a run, and the text of the one after a completed run.
inline constexpr std::string_view kRunCaption = "Quiveran更新";
inline constexpr std::string_view kRunCompleted = "檔案更新完成!";

// The box after a run in which files could not be copied: a first line with their number
// (kCopiesFailedBefore, the number, kCopiesFailedAfter), then one paragraph per cause that
// names the first few files and says what to do; kCopiesMoreBefore, a number and
// kCopiesMoreAfter stand for the files of a cause that are not named.
inline constexpr std::string_view kCopiesFailedBefore = "有 ";
inline constexpr std::string_view kCopiesFailedAfter = " 個檔案無法更新。";
inline constexpr std::string_view kCopiesMoreBefore = "……以及另外 ";
inline constexpr std::string_view kCopiesMoreAfter = " 個檔案";

// Each cause: the line before its files, and the advice after them.
// The installation has no folder of that name (a plain folder of the kit without its
// counterpart).
inline constexpr std::string_view kCopiesNoFolder = "安裝資料夾中沒有這些檔案的目的地資料夾：";
inline constexpr std::string_view kCopiesNoFolderAdvice =
    "請確認選擇的是Quiveran的安裝資料夾，或修補檔案是否適用於這個版本後，再執行一次更新。";
// The file in the installation is read-only or hidden.
inline constexpr std::string_view kCopiesReadOnly = "這些檔案是唯讀或隱藏檔案：";
inline constexpr std::string_view kCopiesReadOnlyAdvice = "請取消這些檔案的唯讀或隱藏屬性後，再執行一次更新。";
// Another program holds the file open.
inline constexpr std::string_view kCopiesInUse = "這些檔案正在使用中：";
inline constexpr std::string_view kCopiesInUseAdvice = "請關閉Quiveran及其他使用這些檔案的程式後，再執行一次更新。";
// The disk has no room for the file.
inline constexpr std::string_view kCopiesDiskFull = "磁碟空間不足，無法寫入這些檔案：";
inline constexpr std::string_view kCopiesDiskFullAdvice = "請確認磁碟空間足夠後，再執行一次更新。";
// Any other cause.
inline constexpr std::string_view kCopiesOther = "這些檔案無法寫入：";
inline constexpr std::string_view kCopiesOtherAdvice = "請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。";

// Caption of the patch application's message boxes.
inline constexpr std::string_view kNoticeCaption = "請注意";

// The archive to patch is missing (or the patch folder holds no patch index).
inline constexpr std::string_view kArchiveMissing = "原始檔案不存在，請重新安裝Quiveran。";

// The package in the patch folder at folderPath is damaged: its index or a data file breaks
// its bounds, a needed data file is missing, or an entry's stored bytes are not what the
// entry says. The fault is the kit's, which is to be fetched again; the archive is as it was.
inline std::string PackageDamaged(std::string_view folderPath) {
  return "修補資料夾 " + std::string(folderPath) +
         " 中的修補檔案不完整或已損壞，原始檔案未做任何變更，請重新取得修補檔案後再試一次。";
}

// The archive exists but cannot be opened for writing, is not a sound archive, or has no
// list file through which it could be updated.
inline constexpr std::string_view kArchiveUnusable =
    "原始檔案已損壞或無法寫入，無法套用修補檔案，請重新安裝Quiveran。";

// Another run (a second window, rpq) is updating the archive, or updated it while this run
// was getting ready: nothing was written.
inline constexpr std::string_view kArchiveInUse =
    "原始檔案正由另一個更新程式使用中，未做任何變更，請待其完成後再執行一次更新。";

// The archive is marked read-only: the text names it.
inline std::string ArchiveReadOnly(std::string_view archivePath) {
  return "原始檔案 " + std::string(archivePath) + " 為唯讀檔案，無法套用修補檔案，請取消其唯讀屬性後再執行一次更新。";
}

// The archive's tables have no room for every member the package adds.
inline constexpr std::string_view kArchiveFull =
    "原始檔案已無空間容納修補檔案中的新檔案，無法套用修補檔案，請重新安裝Quiveran。";

// The update failed part way (a write failed, a full disk, a data file that could not be
// loaded); the archive was put back as it was before the package.
inline constexpr std::string_view kArchiveWriteFailed =
    "原始檔案更新失敗，已還原為更新前的內容，請確認磁碟空間足夠後再試一次。";

}  // namespace pellorin::messages
