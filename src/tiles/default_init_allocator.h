// DefaultInitAllocator: for byte buffers that their maker fills whole, so
// that growing them does not first zero every byte (on a picture of a few
// megabytes that pass costs as much as filling it again).
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// std::allocator, except that an element made without a value is left
// uninitialised (default-initialised) rather than zeroed (value-initialised).
// Thread safety: stateless, as std::allocator.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };

  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const DefaultInitAllocator&, const DefaultInitAllocator&) noexcept { return true; }
};
