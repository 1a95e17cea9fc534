#pragma once
// TLzo: the archive's compression buffer. Compression is LZO1X-999 into an output buffer
// that only grows; decompression is the checked LZO1X decompressor, straight into the
// caller's buffer.
#include <cstdint>
#include <memory>

namespace pellorin {

// Whose LZO1X-999 work area a compressor uses: the program's one static area, so that the
// archive update path allocates none, or one of its own, so that compressors on several
// threads can run at once.
enum class LzoWorkMemory { Shared, Own };

class TLzo {
public:
  explicit TLzo(LzoWorkMemory memory = LzoWorkMemory::Shared);
  TLzo(const TLzo&) = delete;
  TLzo& operator=(const TLzo&) = delete;

  // Compresses length bytes; returns the output buffer (owned here, valid until the next
  // Compress), or nullptr when the library reports a failure.
  std::uint8_t* Compress(const std::uint8_t* data, std::uint32_t length);

  std::uint32_t CompressedSize() const { return compressedSize; }

  // Decompresses one LZO1X stream of exactly sourceLength bytes into destination, writing at
  // most destinationCapacity bytes. Returns whether the stream was whole and ended exactly at
  // sourceLength; on failure plainSize keeps its previous value.
  bool Decompress(const std::uint8_t* source, std::uint32_t sourceLength, std::uint8_t* destination,
                  std::uint32_t destinationCapacity);

  std::uint32_t OutCapacity() const { return outCapacity; }
  std::uint32_t PlainSize() const { return plainSize; }

  // The largest output that LZO1X can produce for length input bytes.
  static std::uint64_t WorstCaseSize(std::uint32_t length);

private:
  struct alignas(16) WorkChunk {
    unsigned char bytes[16];
  };

  std::unique_ptr<WorkChunk[]> ownWorkMemory;  // empty for the shared area
  std::unique_ptr<std::uint8_t[]> outBuffer;
  std::uint32_t outCapacity;
  std::uint32_t plainSize;
  std::uint32_t compressedSize;
};

}  // namespace pellorin
