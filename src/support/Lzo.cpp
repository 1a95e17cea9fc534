#include "support/Lzo.h"

#include <lzo1x.h>

#include <cstring>

namespace pellorin {
namespace {

constexpr std::uint32_t kInitialCapacity = 65536;
constexpr std::uint32_t kSlack = 16;  // every data buffer is allocated 16 bytes larger

// The program's shared LZO1X-999 work area, 16-byte aligned. Static, so no compression
// allocates it; one compression at a time uses it (the threads of rpq's compressors have
// their own).
alignas(16) unsigned char sharedWorkMemory[LZO1X_999_MEM_COMPRESS];

bool LibraryReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

TLzo::TLzo(LzoWorkMemory memory)
    : ownWorkMemory(memory == LzoWorkMemory::Own ? new WorkChunk[(LZO1X_999_MEM_COMPRESS + 15) / 16] : nullptr),
      outBuffer(new std::uint8_t[kInitialCapacity + kSlack]),
      outCapacity(kInitialCapacity),
      plainSize(0),
      compressedSize(0) {}

std::uint64_t TLzo::WorstCaseSize(std::uint32_t length) {
  // The worst case that liblzo2 documents for LZO1X; it is never below the bound the
  // archive format assumes (length + length/64 + 19).
  return std::uint64_t{length} + length / 16 + 64 + 3;
}

std::uint8_t* TLzo::Compress(const std::uint8_t* data, std::uint32_t length) {
  plainSize = length;
  std::uint64_t needed = WorstCaseSize(length);
  if (needed > 0xFFFFFFFFu - kSlack) return nullptr;
  if (outCapacity < needed) {
    outBuffer.reset(new std::uint8_t[needed + kSlack]);
    outCapacity = static_cast<std::uint32_t>(needed);
  }
  if (!LibraryReady()) return nullptr;
  static const std::uint8_t empty = 0;
  lzo_uint produced = 0;
  int result = lzo1x_999_compress(data != nullptr ? data : &empty, length, outBuffer.get(), &produced,
                                  ownWorkMemory ? ownWorkMemory.get() : static_cast<void*>(sharedWorkMemory));
  if (result != LZO_E_OK) return nullptr;
  compressedSize = static_cast<std::uint32_t>(produced);
  return outBuffer.get();
}

bool TLzo::Decompress(const std::uint8_t* source, std::uint32_t sourceLength, std::uint8_t* destination,
                      std::uint32_t destinationCapacity) {
  compressedSize = sourceLength;
  if (source == nullptr || destination == nullptr || !LibraryReady()) return false;
  lzo_uint produced = destinationCapacity;
  int result = lzo1x_decompress_safe(source, sourceLength, destination, &produced, nullptr);
  if (result != LZO_E_OK) return false;
  plainSize = static_cast<std::uint32_t>(produced);
  return true;
}

}  // namespace pellorin
