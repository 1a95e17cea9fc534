#pragma once
// The one owner of a handle of the host or of the file access layer: it closes what it holds
// when it goes, and moves but never copies. Traits say what the handle is and how it closes:
//   using Handle = ...;             the handle's type
//   static Handle Empty();          what an owner of nothing holds
//   static bool Holds(Handle);      whether a value is a handle to close (not Empty, nor any
//                                   other value that a failed open returns)
//   static bool Close(Handle);      closes it; false when that failed
#include <utility>

namespace pellorin {

template <typename Traits>
class UniqueOwner {
public:
  using Handle = typename Traits::Handle;

  UniqueOwner() = default;
  explicit UniqueOwner(Handle handle) : handle_(handle) {}
  ~UniqueOwner() { Close(); }
  UniqueOwner(UniqueOwner&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Empty())) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, Traits::Empty());
    }
    return *this;
  }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;

  Handle Get() const { return handle_; }
  bool Valid() const { return Traits::Holds(handle_); }
  // Closes now and reports whether the close succeeded (a write error may surface only
  // here); true when there was nothing to close.
  bool Close() {
    const Handle handle = std::exchange(handle_, Traits::Empty());
    return !Traits::Holds(handle) || Traits::Close(handle);
  }

private:
  Handle handle_ = Traits::Empty();
};

}  // namespace pellorin
