#include "ApplyPatch.h"

#include <array>
#include <string>

#include "Messages.h"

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
  // The directory search is not in place yet: without a found index there is no archive.
  const std::string archivePath;
  (void)patchDir;
  if (archivePath.empty()) {
    Refuse(host, messages::kArchiveMissing);
    return;
  }
}

}  // namespace pellorin
