#include "platform/ExecutablePath.h"

#include <filesystem>
#include <system_error>

namespace pellorin {

std::string ExecutablePath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

}  // namespace pellorin
