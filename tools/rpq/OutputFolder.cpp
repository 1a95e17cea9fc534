/*
 * Passes each call on to the folder object that the host in use opened for the path. A refused
 * write comes back from the host as a value and is thrown here as a Failure with the refusal's own
 * path and reason.
 */
#include "OutputFolder.h"

#include <utility>
#include <variant>

#include "Errors.h"

namespace pellorin::rpq {

// folder_ is opened from path_, since path has been moved from by then.
OutputFolder::OutputFolder(std::string path) : path_(std::move(path)), folder_(UsedHost().OpenOutputFolder(path_)) {}

OutputFolder::~OutputFolder() = default;

std::optional<std::string> OutputFolder::NameProblem(const std::vector<std::string>& parts) {
  return UsedHost().OutputNameProblem(parts);
}

std::optional<OutputFolder::FileKey> OutputFolder::Existing(const std::vector<std::string>& parts) const {
  return folder_->Existing(parts);
}

OutputFolder::FileKey OutputFolder::WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes) {
  OutputWrite written = folder_->WriteFile(parts, bytes);
  if (const auto* refusal = std::get_if<OutputRefusal>(&written)) throw Failure(refusal->path, refusal->reason);
  return std::get<FileKey>(written);
}

}  // namespace pellorin::rpq
