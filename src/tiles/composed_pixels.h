// ComposedPixels: the bytes of a composed picture (B, G, R, A, bottom row
// first). Composition writes every byte of the buffer it allocates, so the
// buffer is not zeroed first: on a screen-sized picture that pass would cost
// as much as a tenth of the composition.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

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

using ComposedPixels = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;
