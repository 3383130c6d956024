#include "tiles/decode_pool.h"

#include "tiles/tile_loader.h"

#include <algorithm>
#include <utility>

using OrvelleCore::CachedTile;

DecodePool& DecodePool::shared() {
  static DecodePool pool(kDefaultCacheBudget, defaultThreadCount());
  return pool;
}

int DecodePool::defaultThreadCount() {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(hardware - 1, 1, 4);
}

DecodePool::DecodePool(std::uint64_t cacheBudgetBytes, int threadCount)
    : ownCache(std::make_unique<TileCache>(cacheBudgetBytes)),
      cache(ownCache.get()),
      threads(std::max(1, threadCount)),
      dropsTilesOfDetached(true) {}

DecodePool::DecodePool(TileCache& external, int threadCount)
    : cache(&external), threads(std::max(1, threadCount)), dropsTilesOfDetached(false) {}

DecodePool::~DecodePool() {
  // Loaders detach before the pool goes; this only covers a pool left running.
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wakeUp.notify_all();
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
}

std::size_t DecodePool::runningThreads() {
  std::lock_guard<std::mutex> lock(mutex);
  return workers.size();
}

std::uint64_t DecodePool::cachedBytes() {
  std::lock_guard<std::mutex> lock(mutex);
  return cache->usedByteCount();
}

bool DecodePool::isIdle() {
  std::lock_guard<std::mutex> lock(mutex);
  return jobs.empty() && decodesInFlight == 0;
}

std::uint64_t DecodePool::attach(TileLoader&) {
  std::lock_guard<std::mutex> serial(lifecycle);
  std::lock_guard<std::mutex> lock(mutex);
  if (workers.empty()) {
    stopping = false;
    try {
      for (int i = 0; i < threads; ++i) workers.emplace_back(&DecodePool::workerLoop, this);
    } catch (...) {
      // Not every thread started: stop those that did, and fail the loader.
      stopping = true;
      wakeUp.notify_all();
      std::vector<std::thread> started = std::move(workers);
      workers.clear();
      mutex.unlock();
      for (std::thread& worker : started) worker.join();
      mutex.lock();
      stopping = false;
      throw;
    }
  }
  ++attached;
  const std::uint64_t owner = nextOwner;
  nextOwner += 2;  // the loader's tiles and its blocks' parts
  return owner;
}

void DecodePool::detach(TileLoader& loader) {
  std::lock_guard<std::mutex> serial(lifecycle);
  std::vector<std::thread> ending;
  {
    std::unique_lock<std::mutex> lock(mutex);
    dropJobsLocked(loader);
    loader.queuedKeys.clear();
    ++loader.generation;  // a region it assembles stops at its next block
    // Its decode in progress reads its image, which goes soon after it.
    loaderIdle.wait(lock, [&loader] { return !loader.decoding; });
    if (dropsTilesOfDetached) {
      cache->dropOwner(loader.owner);
      cache->dropOwner(loader.partOwner());
    }
    if (--attached == 0) {
      stopping = true;
      ending = std::move(workers);
      workers.clear();
    }
  }
  if (ending.empty()) return;
  wakeUp.notify_all();
  for (std::thread& worker : ending) worker.join();
}

void DecodePool::dropJobsLocked(const TileLoader& loader) {
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&loader](const Job& job) { return job.loader == &loader; }),
             jobs.end());
}

bool DecodePool::viewWaitsLocked(const TileLoader& loader) const {
  return std::any_of(jobs.begin(), jobs.end(), [&loader](const Job& job) {
    return !job.request.background && (job.loader == &loader || !job.loader->decoding);
  });
}

void DecodePool::requeueLocked(const Job& job) {
  TileLoader& loader = *job.loader;
  if (job.request.generation != loader.generation || loader.queuedKeys.count(job.request.key) != 0) return;
  try {
    jobs.push_back(job);
    try {
      loader.queuedKeys.insert(job.request.key);
    } catch (...) {
      jobs.pop_back();
      throw;
    }
  } catch (...) {
    // No memory to queue it again: the renderer asks again at its next view.
  }
}

std::deque<DecodePool::Job>::iterator DecodePool::nextRunnableLocked() {
  const auto runnable = [](const Job& job) { return !job.loader->decoding; };
  const auto first = std::find_if(jobs.begin(), jobs.end(), runnable);
  if (first == jobs.end() || !first->request.background) return first;
  // A background request waits for every request a view waits for.
  const auto urgent = std::find_if(first, jobs.end(),
                                   [&runnable](const Job& job) { return runnable(job) && !job.request.background; });
  return urgent != jobs.end() ? urgent : first;
}

void DecodePool::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wakeUp.wait(lock, [this] { return stopping || nextRunnableLocked() != jobs.end(); });
    // Stopping wins over queued work: it comes only when no loader is left.
    if (stopping) return;

    const auto found = nextRunnableLocked();
    const Job next = *found;
    jobs.erase(found);
    TileLoader& loader = *next.loader;
    loader.queuedKeys.erase(next.request.key);
    if (next.request.generation != loader.generation) continue;  // an abandoned view's request
    if (cache->get(next.request.key, loader.owner)) continue;    // produced meanwhile

    loader.decoding = true;
    ++decodesInFlight;
    bool yielded = false;
    std::shared_ptr<const CachedTile> tile = loader.produce(next.request, lock, yielded);
    --decodesInFlight;
    loader.decoding = false;
    if (yielded) {
      requeueLocked(next);
      loaderIdle.notify_all();
      wakeUp.notify_one();
      continue;
    }

    bool stored = false;
    if (tile) {
      try {
        // Cached whatever the generation now: a later view may need it.
        cache->put(next.request.key, std::move(tile), loader.owner);
        stored = true;
      } catch (...) {
        // Out of memory for the cache's bookkeeping: counts as a failed decode.
      }
    }
    if (!stored && next.request.generation == loader.generation) {
      try {
        loader.failedKeys.insert(next.request.key);
      } catch (...) {
        // Nothing left to record it with; the renderer's retry covers the key.
      }
    }
    loaderIdle.notify_all();
    // The loader's next request may wait for a thread that slept while it decoded.
    if (nextRunnableLocked() != jobs.end()) wakeUp.notify_one();
  }
}
