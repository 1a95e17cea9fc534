#pragma once
// Member names as the archive takes them: a name ends at its first NUL and fits a 260-byte
// buffer; the list file records names with A-Z lowered, every other byte as it is.
#include <algorithm>
#include <array>
#include <string_view>

#include "archive/RPQFormat.h"
#include "platform/AsciiCase.h"

namespace pellorin {

inline std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

inline bool FitsNameBuffer(std::string_view name) { return UpToNul(name).size() <= kMaxNameLength; }

inline bool IsListFileName(std::string_view name) { return EqualNoCase(UpToNul(name), kListFileName); }

// A lower-cased copy of a name that fits the name buffer (longer names are cut to fit).
class LoweredName {
public:
  explicit LoweredName(std::string_view name) {
    name = UpToNul(name);
    length_ = std::min(name.size(), kMaxNameLength);
    for (std::size_t i = 0; i < length_; ++i) {
      char c = name[i];
      buffer_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
    }
  }
  std::string_view View() const { return {buffer_.data(), length_}; }

private:
  std::array<char, kNameBufferSize> buffer_{};
  std::size_t length_ = 0;
};

}  // namespace pellorin
