#include "ApplyPatch.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "Messages.h"
#include "PatchCheck.h"
#include "PatchPackage.h"
#include "PatchSteps.h"
#include "archive/RPQ.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"
#include "platform/WinPath.h"

namespace pellorin {

namespace {

// Tried in this order; the first row whose found name is equal wins.
constexpr std::array<PatchTarget, 8> kTargets{{
    {"Items.rpq", "data\\items.rpq", "items.rpq"},
    {"items.rpq", "data\\items.rpq", "items.rpq"},
    {"ui007e_00.rpq", "data\\ui007e_00.rpq", "ui007e_00.rpq"},
    {"ui007f_01.rpq", "data\\ui007f_01.rpq", "ui007f_01.rpq"},
    {"ui025_02.rpq", "data\\ui025_02.rpq", "ui025_02.rpq"},
    {"Model.rpq", "Model.rpq", "Model.rpq"},
    {"Object.rpq", "Object.rpq", "Object.rpq"},
    {"minimap.rpq", "maps\\minimap.rpq", "minimap.rpq"},
}};

void Refuse(RunHost& host, std::string_view text) {
  host.MessageBox(std::string(text), std::string(messages::kNoticeCaption), MB_OK);
  host.SetAbortRequested(true);
}

bool IsReadOnly(const std::string& path) {
  TSearchRec found;
  const bool readOnly = FindFirst(path, faReadOnly | faHidden | faSysFile | faArchive, found) == 0 &&
                        (found.Attr & faReadOnly) != 0;
  FindClose(found);
  return readOnly;
}

bool Older(std::uint32_t major, std::uint32_t minor, std::uint32_t thanMajor, std::uint32_t thanMinor) {
  return major < thanMajor || (major == thanMajor && minor < thanMinor);
}

// Writes every entry of every visited step. False as soon as a write fails or a data file no
// longer holds what the checks found in it.
bool WriteSteps(RPQ& archive, const PatchIndex& index, const PatchPlan& plan, const std::string& patchDir) {
  for (const PatchStep& step : plan.Steps()) {
    FileContents data;
    try {
      data = LoadPatchData(patchDir + PatchDataFileName(step.minor));
    } catch (const EFOpenError&) {
      return false;
    } catch (const EReadError&) {
      return false;
    } catch (const std::bad_alloc&) {  // a data file too large to hold in memory
      return false;
    }
    for (std::uint32_t i : step.entries) {
      const PatchEntry& entry = index.Entries()[i];
      const auto stored = StoredBytes(data, entry);
      if (!stored) return false;
      if (archive.UpdateFile(entry.name, stored->data(), entry.storedSize, entry.fileSize, entry.flags,
                             entry.versionMajor, entry.versionMinor) != RPQ_OK)
        return false;
    }
  }
  return true;
}

// Steps 5 on of one package: true when it was applied, false when it did not apply (the
// archive is up to date) or was refused with a message and the stop flag. The archive and
// the index are released when this returns, on every path.
bool ApplyPackage(RunHost& host, const std::string& archivePath, const std::string& indexPath,
                  const std::string& patchDir) {
  const std::optional<PatchIndexHeader> header = ReadPatchIndexHeader(indexPath);
  if (!header) {
    Refuse(host, messages::kPackageDamaged);
    return false;
  }

  RPQ archive;
  if (const std::int32_t opened = archive.Open(archivePath); opened != RPQ_OK) {
    if (opened == RPQ_IN_USE) Refuse(host, messages::kArchiveInUse);
    else if (IsReadOnly(archivePath)) Refuse(host, messages::ArchiveReadOnly(archivePath));
    else Refuse(host, messages::kArchiveUnusable);
    return false;
  }
  std::uint32_t archiveMajor = 0;
  std::uint32_t archiveMinor = 0;
  archive.GetVersion(archiveMajor, archiveMinor);
  if (!Older(archiveMajor, archiveMinor, header->versionMajor, header->versionMinor)) return false;

  host.SetProgressText(archivePath);
  const std::optional<PatchIndex> index = PatchIndex::Load(indexPath);
  // An index that changed since its header was read is not the package that was compared.
  if (!index || index->VersionMajor() != header->versionMajor || index->VersionMinor() != header->versionMinor) {
    Refuse(host, messages::kPackageDamaged);
    return false;
  }

  const PatchPlan plan(index->Entries(), archiveMinor, index->VersionMinor());
  switch (CheckPatch(archive, *index, plan, patchDir)) {
    case PatchCheck::Ready:
      break;
    case PatchCheck::PackageDamaged:
      Refuse(host, messages::kPackageDamaged);
      return false;
    case PatchCheck::NoRoom:
      Refuse(host, messages::kArchiveFull);
      return false;
    case PatchCheck::ArchiveDamaged:
      Refuse(host, messages::kArchiveUnusable);
      return false;
  }
  if (const std::int32_t begun = archive.BeginUpdate(); begun < 0) {
    // A journal that cannot be made is a write that failed; another run's hold or update is
    // no fault of the archive; anything else is the archive's.
    Refuse(host, begun == RPQ_WRITE_FAILED ? messages::kArchiveWriteFailed
                 : begun == RPQ_IN_USE     ? messages::kArchiveInUse
                                           : messages::kArchiveUnusable);
    return false;
  }

  // Only a whole package is committed and stamped. On any failure the update is left
  // uncommitted, and the archive object rolls it back when it goes: the archive is then
  // byte for byte what it was before the package.
  if (!WriteSteps(archive, *index, plan, patchDir) || archive.Commit() != RPQ_OK ||
      archive.SetVersion(index->VersionMajor(), index->VersionMinor()) != RPQ_OK) {
    Refuse(host, messages::kArchiveWriteFailed);
    return false;
  }
  return true;
}

}  // namespace

const PatchTarget* FindPatchTarget(std::string_view name) {
  for (const PatchTarget& row : kTargets) {
    if (row.foundName == name) return &row;
  }
  return nullptr;
}

void ApplyArchivePatch(RunHost& host, const std::string& folderName) {
  const std::string patchDir = host.KitDir() + folderName + "\\";

  // Only the first ".rpq" file the search returns names the package; folders and volume
  // labels do not count, hidden, system and read-only files do.
  TSearchRec found;
  const bool foundIndex = FindFirst(patchDir + "*.rpq", faReadOnly | faHidden | faSysFile | faArchive, found) == 0;
  FindClose(found);

  std::string archivePath;
  std::string indexPath;
  if (foundIndex) {
    const PatchTarget* target = FindPatchTarget(found.Name);
    if (target == nullptr) return;
    // As for the kit walk's copies, an installation folder without its final separator
    // still names the folder the archive lies in.
    archivePath = WithTrailingSeparator(host.InstallDir()) + "sollowen\\" + std::string(target->archiveSubpath);
    indexPath = patchDir + std::string(target->indexName);
  }
  if (!FileExists(archivePath)) {
    Refuse(host, messages::kArchiveMissing);
    return;
  }

  if (ApplyPackage(host, archivePath, indexPath, patchDir)) host.ProcessMessages();
}

}  // namespace pellorin
