// ImageReaders: the readers of one image's file that decode the pieces of a
// view's region at once.
//
// The session's own image is the first reader; further readers of the same
// file are opened as pieces need them, up to one fewer than the pool's view
// threads, each admitted by the decode pool (which bounds them and counts
// them against the cache's budget); they are closed once idle for a while,
// or when another image needs the place. A reader is entered by one thread
// at a time: a lease holds the session image's m_mutex, or marks an extra
// reader taken. Every reader of the set shares one fault latch: a fault in
// any shuts them all for good, and is reported once.
//
// Thread safety: every member may be called from any thread; `mutex` guards
// the extra readers. Lock order: the pool's readersMutex, then `mutex`; the
// session image's m_mutex is only tried while `mutex` is held, and waited
// for with nothing held.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DecodePool;
class MrSIDImage;

class ImageReaders {
 public:
  using Clock = std::chrono::steady_clock;

  // Readers of `image`'s file (open, and outliving the set) admitted by
  // `pool` (which must outlive the set), at most `maxReaders` in all.
  ImageReaders(MrSIDImage& image, DecodePool& pool, int maxReaders);
  // Closes the extra readers (abandons a faulted one). No lease may be held.
  ~ImageReaders();
  ImageReaders(const ImageReaders&) = delete;
  ImageReaders& operator=(const ImageReaders&) = delete;

 private:
  // One further reader of the file.
  struct Extra {
    std::unique_ptr<MrSIDImage> image;  // open on the file
    bool leased = false;                // a lease holds it
    Clock::time_point lastUsed;         // when its last lease ended
  };

 public:
  // One reader, entered by its holder alone until the lease ends.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();
    explicit operator bool() const { return reader != nullptr; }
    MrSIDImage& image() const { return *reader; }

   private:
    friend class ImageReaders;
    void release() noexcept;

    ImageReaders* owner = nullptr;             // the set it came from
    MrSIDImage* reader = nullptr;              // the reader held; null for an empty lease
    Extra* extra = nullptr;                    // the extra reader held, or null for the session's image
    std::unique_lock<std::mutex> imageLock;    // the session image's m_mutex, when that is the reader
  };

  // A reader no other thread is in: the session's image if free, else an
  // idle extra reader, else a new one where the bound allows, else the
  // session's image once free. Empty once any reader of the file faulted.
  Lease acquire();
  // True once a reader of the set faulted.
  bool faulted() const;
  // Extra readers open now.
  std::size_t extraCount();

  // The pool's side. Closes the extra readers no lease has held since
  // `idleSince`; returns how many (their places are the caller's to give back).
  std::size_t closeExtrasIdleSince(Clock::time_point idleSince);
  // Closes the least recently used idle extra reader, if any, whose place
  // passes to another image; true if one was closed.
  bool closeOneIdleExtra();

 private:
  // A new extra reader, leased; empty when the pool admits none or it cannot be opened.
  Lease openExtra();

  MrSIDImage& image;                                    // the session's image: the first reader
  DecodePool& pool;                                     // admits and counts the extra readers
  const std::size_t maxExtras;                          // extra readers at most
  const std::shared_ptr<std::atomic<std::uint32_t>> latch;  // the fault of any reader of the set, or 0
  std::mutex mutex;                                     // guards the members below
  std::vector<std::unique_ptr<Extra>> extras;           // the extra readers open
  std::size_t opening = 0;                              // extra readers being opened now
  Clock::time_point noOpeningBefore{};                  // after a failed open, none tried until then
};
