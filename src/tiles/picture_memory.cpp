#include "tiles/picture_memory.h"

#include <atomic>

namespace {

// Each buffer of kMinKept bytes and more is preceded in its block by its
// capacity, so that a buffer taken for fewer bytes than it holds is kept
// again at its whole size. 64 bytes keep the heap's alignment and a cache line.
constexpr std::size_t kHeader = 64;

void* newBlock(std::size_t capacity) {
  if (capacity > static_cast<std::size_t>(-1) - kHeader) throw std::bad_alloc();
  void* const block = ::operator new(capacity + kHeader);
  *static_cast<std::size_t*>(block) = capacity;
  return block;
}

void* bufferOf(void* block) { return static_cast<unsigned char*>(block) + kHeader; }
void* blockOf(void* buffer) { return static_cast<unsigned char*>(buffer) - kHeader; }
std::size_t capacityOf(const void* block) { return *static_cast<const std::size_t*>(block); }

// Set once the shared memory has ended, as the process exits: pictures freed
// after it (by other objects' ends) go straight back to the heap.
std::atomic<bool> sharedEnded{false};

// The shared memory, which says when it has ended.
struct SharedMemory {
  PictureMemory memory{PictureMemory::kDefaultKeptBound};
  ~SharedMemory() { sharedEnded.store(true); }
};

}  // namespace

PictureMemory& PictureMemory::shared() {
  static SharedMemory shared;
  return shared.memory;
}

void* PictureMemory::takeShared(std::size_t bytes) {
  return sharedEnded.load() ? bufferOf(newBlock(bytes)) : shared().take(bytes);
}

void PictureMemory::giveShared(void* buffer) noexcept {
  if (buffer == nullptr) return;
  if (sharedEnded.load()) return ::operator delete(blockOf(buffer));
  shared().give(buffer);
}

PictureMemory::PictureMemory(std::uint64_t bound) : keptBound(bound) {
  // Room for as many buffers as the bound can hold, so that keeping one never allocates.
  kept.reserve(static_cast<std::size_t>(bound / kMinKept) + 1);
}

PictureMemory::~PictureMemory() { setKeeping(false); }

void* PictureMemory::take(std::size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The smallest that holds it, with at most a quarter more.
    auto best = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->capacity < bytes || it->capacity - bytes > bytes / 4) continue;
      if (best == kept.end() || it->capacity < best->capacity) best = it;
    }
    if (best != kept.end()) {
      void* const block = best->block;
      keptTotal -= best->capacity;
      kept.erase(best);
      return bufferOf(block);
    }
  }
  return bufferOf(newBlock(bytes));
}

void PictureMemory::give(void* buffer) noexcept {
  if (buffer == nullptr) return;
  void* const block = blockOf(buffer);
  const std::size_t capacity = capacityOf(block);
  std::lock_guard<std::mutex> lock(mutex);
  if (!keeping || capacity > keptBound) return ::operator delete(block);
  trimLocked(keptBound - capacity);
  kept.push_back({block, capacity});  // within the reserve: every kept buffer holds kMinKept at least
  keptTotal += capacity;
}

void PictureMemory::setKeeping(bool keep) {
  std::lock_guard<std::mutex> lock(mutex);
  keeping = keep;
  if (!keep) trimLocked(0);
}

std::uint64_t PictureMemory::keptBytes() {
  std::lock_guard<std::mutex> lock(mutex);
  return keptTotal;
}

void PictureMemory::trimLocked(std::uint64_t bytes) noexcept {
  std::size_t oldest = 0;
  while (keptTotal > bytes && oldest < kept.size()) {
    keptTotal -= kept[oldest].capacity;
    ::operator delete(kept[oldest].block);
    ++oldest;
  }
  kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(oldest));
}
