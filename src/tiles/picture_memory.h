// PictureMemory: the buffers of composed pictures that went, kept for the
// pictures composed next.
//
// A picture of a few megabytes in memory the process has not touched yet
// costs a page fault for every page before composition can fill it: an
// overview of 1563 x 1563 pixels then takes several times as long as in
// memory touched before, on the host's main thread. A heap may hand blocks
// that large back to the system as they are freed (the platform's does), so
// that every image coming on screen would pay it again. The buffers of
// pictures that go (an image leaving the screen, a view left, a picture
// dropped for the budget) are kept instead, up to a bound, most recent
// last, and each is taken again by a picture of its size or of at most a
// quarter less. Buffers below kMinKept come and go with the heap, which
// reuses them itself.
//
// Thread safety: every member is guarded by `mutex`, a leaf lock (nothing
// but the heap is called with it held); buffers may be taken and given
// back on any thread.
#pragma once

#include "tiles/default_init_allocator.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

class PictureMemory {
 public:
  // The process's: kDefaultKeptBound, keeping.
  static PictureMemory& shared();
  // take and give of the shared memory; once it has ended (the process
  // exits), buffers are taken from and given back to the heap alone.
  static void* takeShared(std::size_t bytes);
  static void giveShared(void* buffer) noexcept;
  // Smaller buffers are not kept.
  static constexpr std::size_t kMinKept = std::size_t{1} << 20;
  // Three overviews of 1563 x 1563 pixels, or five full-HD screens of detail.
  static constexpr std::uint64_t kDefaultKeptBound = std::uint64_t{32} << 20;

  explicit PictureMemory(std::uint64_t keptBound);
  ~PictureMemory();  // frees what it keeps; buffers given back later are freed at once
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;

  // A buffer of at least `bytes` (std::bad_alloc when there is no memory):
  // a kept one where one fits, else a new one.
  void* take(std::size_t bytes);
  // Gives back a buffer that take returned: kept, the oldest kept freed as
  // needed to stay within the bound, or freed. Never throws.
  void give(void* buffer) noexcept;
  // Whether buffers given back are kept; off frees every kept one now (the
  // plug-in's unload), on keeps them again (its load).
  void setKeeping(bool keep);
  // Bytes of the buffers kept now.
  std::uint64_t keptBytes();

 private:
  // A kept buffer: where its block begins, and the bytes it holds.
  struct Kept {
    void* block;
    std::size_t capacity;
  };

  // Frees the kept buffers from the oldest until at most `bytes` stay; `mutex` held.
  void trimLocked(std::uint64_t bytes) noexcept;

  const std::uint64_t keptBound;  // bytes kept at most
  std::mutex mutex;
  std::vector<Kept> kept;         // the kept buffers, most recently given back last; never grows past its reserve
  std::uint64_t keptTotal = 0;    // their bytes
  bool keeping = true;            // buffers given back are kept
};

// DefaultInitAllocator for the bytes of a composed picture, except that
// buffers of kMinKept bytes and more come from, and go back to,
// PictureMemory::shared().
// Thread safety: stateless, as std::allocator.
template <class T>
struct PictureAllocator : DefaultInitAllocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = PictureAllocator<U>;
  };

  PictureAllocator() = default;
  template <class U>
  PictureAllocator(const PictureAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < PictureMemory::kMinKept) return DefaultInitAllocator<T>::allocate(n);
    return static_cast<T*>(PictureMemory::takeShared(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < PictureMemory::kMinKept) return DefaultInitAllocator<T>::deallocate(p, n);
    PictureMemory::giveShared(p);
  }
};
