#pragma once
// What opening a file stream says: the open error's message, or "opened".
#include <string>

#include "platform/FileStream.h"

namespace pellorin::test {

inline std::string OpenErrorMessage(const std::string& path, unsigned mode) {
  try {
    TFileStream stream(path, mode);
  } catch (const EFOpenError& error) {
    return error.what();
  }
  return "opened";
}

}  // namespace pellorin::test
