#pragma once
// Every text that a patch run shows to the user, so that the windows and the console tool
// say the same things.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FolderWritable.h"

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
// counterpart): the folders are named, each once, with FolderFileCount after it, and those not
// named are counted with kCopiesMoreFoldersAfter.
inline constexpr std::string_view kCopiesNoFolder = "安裝資料夾中沒有這些資料夾，其中的檔案無法更新：";
inline std::string FolderFileCount(std::size_t files) { return "（" + std::to_string(files) + " 個檔案）"; }
inline constexpr std::string_view kCopiesMoreFoldersAfter = " 個資料夾";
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
// A file stands where the destination's folder should be.
inline constexpr std::string_view kCopiesFolderIsAFile = "這些檔案的目的地資料夾位置上是同名的檔案，而不是資料夾：";
inline constexpr std::string_view kCopiesFolderIsAFileAdvice =
    "請確認選擇的是Quiveran的安裝資料夾，並將這些同名的檔案移開後，再執行一次更新。";
// What to do about a folder that takes no new files (read-only, or no right to write it), as
// the host lets a player get the right: the folder's permissions, or the program started as
// administrator.
inline constexpr std::string_view kFolderRightsPermissionsAdvice =
    "請確認該資料夾不是唯讀的，且其權限允許您寫入（必要時請變更資料夾的權限或擁有者）後，再執行一次更新。";
inline constexpr std::string_view kFolderRightsAdministratorAdvice =
    "請確認該資料夾不是唯讀的；若是權限不足，請關閉本程式，在程式上按一下滑鼠右鍵，選擇「以系統管理員身分執行」後，再執行一次更新。";
inline std::string_view FolderRightsAdvice(FolderRightsRemedy remedy) {
  return remedy == FolderRightsRemedy::RunAsAdministrator ? kFolderRightsAdministratorAdvice
                                                          : kFolderRightsPermissionsAdvice;
}

// The destination's folder takes no new files.
inline constexpr std::string_view kCopiesFolderReadOnly = "這些檔案所在的資料夾是唯讀的，或您沒有寫入的權限：";
// The name is a device name that Windows reserves.
inline constexpr std::string_view kCopiesReservedName =
    "這些檔案的名稱是Windows保留的裝置名稱（例如CON、NUL、COM1），無法建立：";
inline constexpr std::string_view kCopiesReservedNameAdvice = "這些檔案無法安裝，請向修補檔案的提供者回報。";
// A folder stands where the file should go.
inline constexpr std::string_view kCopiesIsAFolder = "這些檔案的位置上是同名的資料夾，而不是檔案：";
inline constexpr std::string_view kCopiesIsAFolderAdvice = "請將這些同名的資料夾移開後，再執行一次更新。";
// A fifo, a socket or a device stands where the file should go.
inline constexpr std::string_view kCopiesNotAFile = "這些檔案的位置上是管道、通訊端或裝置等特殊檔案，而不是一般檔案：";
inline constexpr std::string_view kCopiesNotAFileAdvice = "請將這些特殊檔案移開後，再執行一次更新。";
// Another run of the program (a second window, rpq apply-kit) holds the file open.
inline constexpr std::string_view kCopiesInUseByOurRun = "這些檔案正由另一個執行中的Quiveran更新程式使用中：";
inline constexpr std::string_view kCopiesInUseByOurRunAdvice = "請待另一個更新程式完成後，再執行一次更新。";
// Any other cause.
inline constexpr std::string_view kCopiesOther = "這些檔案無法寫入：";
inline constexpr std::string_view kCopiesOtherAdvice = "請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。";

// A second start while the program runs: the box it shows before it ends, changing nothing.
inline constexpr std::string_view kAlreadyRunning =
    "Quiveran更新程式已經在執行中，請使用已開啟的視窗完成更新。這次啟動未做任何變更。";

// OK pressed on an installation folder that holds no "sollowen" folder: nothing is written,
// and the player is asked to choose the folder; the text names it.
inline std::string NotAnInstallation(std::string_view folder) {
  return "「" + std::string(folder) +
         "」不是Quiveran的安裝資料夾（其中沒有sollowen資料夾），未做任何變更。\n請按「瀏覽 ...」選擇Quiveran的安裝資料夾後，再按確定。";
}

// Caption of the patch application's message boxes.
inline constexpr std::string_view kNoticeCaption = "請注意";

// The archive to patch is missing (or the patch folder holds no patch index).
inline constexpr std::string_view kArchiveMissing = "原始檔案不存在，請重新安裝Quiveran。";

// The package in the patch folder at folderPath is damaged: its index or a data file breaks
// its bounds, a needed data file is missing, or an entry's stored bytes are not what the
// entry says. The text names the file at fault (fileName, bare). The fault is the kit's, which
// is to be fetched again; the archive is as it was.
inline std::string PackageDamaged(std::string_view folderPath, std::string_view fileName) {
  return "修補資料夾 " + std::string(folderPath) + " 中的修補檔案 " + std::string(fileName) +
         " 不完整或已損壞，原始檔案未做任何變更，請重新取得修補檔案後再試一次。";
}

// The archive exists but cannot be opened for writing, is not a sound archive, or has no
// list file through which it could be updated.
inline constexpr std::string_view kArchiveUnusable = "原始檔案已損壞或無法寫入，無法套用修補檔案，請重新安裝Quiveran。";

// Another run (a second window, rpq) is updating the archive, or updated it while this run
// was getting ready: nothing was written.
inline constexpr std::string_view kArchiveInUse =
    "原始檔案正由另一個更新程式使用中，未做任何變更，請待其完成後再執行一次更新。";

// A program that reads the archive (rpq info, list, extract, verify) holds it: nothing was
// written.
inline constexpr std::string_view kArchiveBeingRead =
    "原始檔案正由另一個程式讀取中，未做任何變更，請待其完成後再執行一次更新。";

// The archive's folder takes no new files (its permissions, a read-only disk), so no update
// can begin: the text names the folder and gives the host's advice (FolderRightsAdvice).
inline std::string ArchiveFolderReadOnly(std::string_view folder, FolderRightsRemedy remedy) {
  return "原始檔案所在的資料夾 " + std::string(folder) +
         " 是唯讀的，或您沒有寫入該資料夾的權限，無法套用修補檔案，原始檔案未做任何變更。" +
         std::string(FolderRightsAdvice(remedy));
}

// The archive is marked read-only: the text names it.
inline std::string ArchiveReadOnly(std::string_view archivePath) {
  return "原始檔案 " + std::string(archivePath) + " 為唯讀檔案，無法套用修補檔案，請取消其唯讀屬性後再執行一次更新。";
}

// The archive's tables have no room for every member the package adds.
inline constexpr std::string_view kArchiveFull =
    "原始檔案已無空間容納修補檔案中的新檔案，無法套用修補檔案，請重新安裝Quiveran。";

// The update failed part way (a write failed, a full disk); the archive was put back as it
// was before the package.
inline constexpr std::string_view kArchiveWriteFailed =
    "原始檔案更新失敗，已還原為更新前的內容，請確認磁碟空間足夠後再試一次。";

// The update needed more memory than the computer could give (a member too large to hold, or
// too little free memory); the archive was put back as it was before the package.
inline constexpr std::string_view kOutOfMemory =
    "原始檔案更新失敗，已還原為更新前的內容。電腦的可用記憶體不足，請關閉其他程式後再執行一次更新。";

}  // namespace pellorin::messages
