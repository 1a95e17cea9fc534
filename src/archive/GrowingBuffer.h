#pragma once
// A byte buffer that only grows, for checks that read one member after another: it is made
// anew only when a larger member comes, and it is not cleared when it is, since every byte
// read from it was written first.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pellorin {

class GrowingBuffer {
public:
  // Room for at least size bytes; throws std::bad_alloc when it cannot be had.
  std::uint8_t* Room(std::size_t size) {
    if (capacity_ < size) {
      bytes_.reset();
      bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      capacity_ = size;
    }
    return bytes_.get();
  }

private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
};

}  // namespace pellorin
