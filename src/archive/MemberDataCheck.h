#pragma once
// What the invariant checker (RPQVerify.h) leaves out because it needs the member bytes
// themselves: every compressed member is one LZO1X stream that decompresses to exactly its
// fileSize bytes, and the list text ends in its NUL. One line per problem, the first few
// dozen; empty when all is well.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/GrowingBuffer.h"
#include "archive/RPQVerify.h"
#include "support/Lzo.h"

namespace pellorin {

// The check of one compressed member's stored bytes, wherever they come from (the archive's
// file, or a patch package before they reach it): one LZO1X stream that the checked
// decompressor turns into exactly fileSize bytes. The plain bytes go into one buffer that
// grows to the largest member and is used again.
class CompressedBytesCheck {
public:
  // Empty when stored decompresses to exactly fileSize bytes, which Plain() then holds;
  // otherwise what is wrong, as the end of a sentence about the data ("is not one LZO1X
  // stream ..."). A fileSize whose buffer cannot be had is a problem too, never a throw.
  std::string Problem(std::span<const std::uint8_t> stored, std::uint32_t fileSize);
  const std::uint8_t* Plain() const { return plain_; }
  // Whether the last Problem was only that: no buffer for fileSize bytes to be had, which
  // says nothing of the stored bytes.
  bool LackedMemory() const { return lackedMemory_; }

private:
  TLzo lzo_;
  GrowingBuffer room_;
  const std::uint8_t* plain_ = nullptr;
  bool lackedMemory_ = false;
};

// tables are the sound head and tables of the file at path (CheckArchiveFile gave them); the
// member data is read through a read-only handle, one member at a time into one pair of
// buffers (stored and plain) that grows to the largest member and is used again.
std::vector<std::string> CheckMemberData(const std::string& path, const LoadedArchive& tables);

}  // namespace pellorin
