// DecodePool: the decode threads and the tile cache that the tile loaders of
// every deep-zoom session share.
//
// Each loader queues its requests here, tagged with itself and its
// generation; a thread takes the oldest request whose loader is not already
// decoding, so one image is never decoded by two threads at once (its reader
// is entered by one thread at a time anyway) and each loader sees its tiles
// in the order it asked for them; background requests (overviews) are
// taken only when no other runnable request waits. A loader's new
// generation or its end drops its queued requests at once, so the images on
// screen are not kept waiting behind those that left it. Threads run only while some loader is attached:
// the plug-in leaves none behind when its last session goes.
//
// Thread safety: every member is guarded by `mutex`, which also guards the
// cache and the attached loaders' queues and failure sets; it is never held
// while decoding. Attaching and detaching may be called from any thread but
// a pool thread.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/tile_cache.h"
#include "tiles/tile_request.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TileLoader;

class DecodePool {
 public:
  // The process's pool: default thread count, a cache of kDefaultCacheBudget.
  static DecodePool& shared();
  // Hardware threads less one (the host's main thread), at least 1, at most 4.
  static int defaultThreadCount();
  // Decoded tiles of all sessions together: 256 MiB, sixteen 2048-pixel
  // squares or about thirty full-HD screens of detail.
  static constexpr std::uint64_t kDefaultCacheBudget = 268435456;

  // A pool with a cache of its own.
  DecodePool(std::uint64_t cacheBudgetBytes, int threadCount);
  // A pool over `cache`, which must outlive it.
  DecodePool(TileCache& cache, int threadCount);
  ~DecodePool();  // no loader may still be attached
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  int threadCount() const { return threads; }
  // Threads running now: threadCount() while a loader is attached, else 0.
  std::size_t runningThreads();
  // Bytes of decoded pixels cached for all loaders.
  std::uint64_t cachedBytes();
  // Nothing queued and nothing being decoded; for diagnostics and benchmarks.
  bool isIdle();

 private:
  friend class TileLoader;

  // One queued request and the loader it is for.
  struct Job {
    TileLoader* loader;
    TileRequest request;
  };

  // Called by TileLoader; `mutex` is taken inside unless said otherwise.
  std::uint64_t attach(TileLoader& loader);  // returns the loader's cache owner id; the next is its parts'

  void detach(TileLoader& loader);           // drops its requests, waits for its decode
  void dropJobsLocked(const TileLoader& loader);
  // A request that is not in the background waits: one of `loader`'s, or
  // one whose loader is idle (no thread is free to take it).
  bool viewWaitsLocked(const TileLoader& loader) const;
  // Queues a job again at the back, unless its generation ended or its key
  // was queued meanwhile.
  void requeueLocked(const Job& job);
  void workerLoop();
  // The first job whose loader is idle, a request a view waits for before any
  // background one, or jobs.end().
  std::deque<Job>::iterator nextRunnableLocked();

  std::unique_ptr<TileCache> ownCache;     // the cache, when the pool has its own
  TileCache* const cache;                  // the shared cache
  const int threads;                       // threads run while loaders are attached
  const bool dropsTilesOfDetached;         // an own cache forgets a detached loader's tiles
  std::mutex lifecycle;                    // serialises attach and detach (thread start and join)
  std::mutex mutex;                        // guards every field below, the cache and the loaders' queues
  std::condition_variable wakeUp;          // a job was queued, a loader went idle, or stopping
  std::condition_variable loaderIdle;      // a decode ended
  std::deque<Job> jobs;                    // queued requests of every loader, oldest first
  std::size_t decodesInFlight = 0;         // threads decoding now
  std::size_t attached = 0;                // loaders attached now
  std::uint64_t nextOwner = 0;             // owner id of the next loader attached (two ids each)
  bool stopping = false;                   // the threads are asked to end
  std::vector<std::thread> workers;        // running while attached > 0
};
