#pragma once
// Making a folder with every folder on its way (Host::MakeFolders and the output folders): one
// walk for both hosts, over each host's own look at a path and its making of one folder.
#include <functional>
#include <string>
#include <string_view>

#include "platform/PathLook.h"

namespace pellorin {

// What a host brings to the walk.
struct FolderMaking {
  std::string_view separators;  // those of the host's paths
  // What lies at a path, links followed.
  std::function<PathLook(const std::string& path)> look;
  // Makes one folder whose parent is there: true when made; else false, with the C library's
  // words in reason, and standing true when it failed because something is there already.
  std::function<bool(const std::string& path, bool& standing, std::string& reason)> makeOne;
};

// Makes the folder and every folder on its way that is not there yet, as Host::MakeFolders
// says: true when it is there afterwards; false, with the reason, when one cannot be made or
// something other than a folder stands at the path or on the way ("Not a directory").
bool MakeFoldersWith(const std::string& hostPath, const FolderMaking& host, std::string& reason);

}  // namespace pellorin
