#include "ApplyPatch.h"

#include <array>
#include <string>

#include "Messages.h"
#include "platform/FindFile.h"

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
    archivePath = host.InstallDir() + "sollowen\\" + std::string(target->archiveSubpath);
    indexPath = patchDir + std::string(target->indexName);
  }
  if (!FileExists(archivePath)) {
    Refuse(host, messages::kArchiveMissing);
    return;
  }
}

}  // namespace pellorin
