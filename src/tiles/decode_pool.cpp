#include "tiles/decode_pool.h"

#include "tiles/image_readers.h"
#include "tiles/tile_loader.h"

#include <windows.h>

#include <algorithm>
#include <utility>

using OrvelleCore::CachedTile;

DecodePool& DecodePool::shared() {
  static DecodePool pool(kDefaultCacheBudget, defaultThreadCount(), defaultViewThreadCount());
  return pool;
}

int DecodePool::defaultThreadCount() {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(hardware - 1, 1, 4);
}

int DecodePool::defaultViewThreadCount() {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(hardware, 1, 16);
}

DecodePool::DecodePool(std::uint64_t cacheBudgetBytes, int threadCount, int viewThreadCount)
    : ownCache(std::make_unique<TileCache>(cacheBudgetBytes)),
      cache(ownCache.get()),
      threads(std::max(1, threadCount)),
      viewThreads(std::max(threads, viewThreadCount)),
      dropsTilesOfDetached(true) {}

DecodePool::DecodePool(TileCache& external, int threadCount)
    : cache(&external),
      threads(std::max(1, threadCount)),
      viewThreads(threads),
      dropsTilesOfDetached(false) {}

bool DecodePool::setThreadCounts(int threadCount, int viewThreadCount) {
  std::lock_guard<std::mutex> serial(lifecycle);
  std::lock_guard<std::mutex> lock(mutex);
  if (attached != 0) return false;
  threads = std::max(1, threadCount);
  viewThreads = std::max(threads, viewThreadCount);
  return true;
}

std::size_t DecodePool::extraReaders() {
  std::lock_guard<std::mutex> lock(readersMutex);
  return extraReaderCount;
}

std::uint64_t DecodePool::reservedBytes() {
  std::lock_guard<std::mutex> lock(mutex);
  return cache->reservedByteCount();
}

bool DecodePool::admitReader(const ImageReaders& asking) {
  std::lock_guard<std::mutex> lock(readersMutex);
  // Enough readers for two images to decode on every view thread, within a
  // quarter of the cache's budget.
  const std::uint64_t byBudget = cache->budget() / 4 / kReaderBytes;
  const std::uint64_t bound = std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(viewThreads - 1), byBudget);
  if (extraReaderCount < bound) {
    ++extraReaderCount;
    std::lock_guard<std::mutex> cacheLock(mutex);
    cache->reserve(kReaderBytes);
    return true;
  }
  // At the bound: an idle reader of another image gives way (its place and
  // its bytes pass to the one asking).
  for (ImageReaders* other : readerSets)
    if (other != &asking && other->closeOneIdleExtra()) return true;
  return false;
}

void DecodePool::leaveReader() {
  std::lock_guard<std::mutex> lock(readersMutex);
  leaveReadersLocked(1);
}

void DecodePool::leaveReadersLocked(std::size_t count) {
  count = std::min(count, extraReaderCount);
  if (count == 0) return;
  extraReaderCount -= count;
  std::lock_guard<std::mutex> cacheLock(mutex);
  cache->unreserve(kReaderBytes * count);
}

void DecodePool::registerReaders(ImageReaders& readers) {
  std::lock_guard<std::mutex> lock(readersMutex);
  readerSets.push_back(&readers);
}

void DecodePool::unregisterReaders(ImageReaders& readers) {
  std::lock_guard<std::mutex> lock(readersMutex);
  readerSets.erase(std::remove(readerSets.begin(), readerSets.end(), &readers), readerSets.end());
}

void DecodePool::closeIdleReaders() {
  std::lock_guard<std::mutex> lock(readersMutex);
  const auto idleSince = std::chrono::steady_clock::now() - kReaderIdleTime;
  for (ImageReaders* readers : readerSets) leaveReadersLocked(readers->closeExtrasIdleSince(idleSince));
}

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
      for (int i = 0; i < viewThreads; ++i) workers.emplace_back(&DecodePool::workerLoop, this);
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
  // Requests a view waits for may take every view thread, so that the
  // regions of several images on screen decode at once; background requests
  // take at most `threads`, leaving the host's main thread a processor.
  if (decodesInFlight >= static_cast<std::size_t>(viewThreads)) return jobs.end();
  const bool roomForBackground = decodesInFlight < static_cast<std::size_t>(threads);
  const auto runnable = [](const Job& job) { return !job.loader->decoding; };
  const auto first = std::find_if(jobs.begin(), jobs.end(), runnable);
  if (first == jobs.end() || !first->request.background) return first;
  // A background request waits for every request a view waits for.
  const auto urgent = std::find_if(first, jobs.end(),
                                   [&runnable](const Job& job) { return runnable(job) && !job.request.background; });
  if (urgent != jobs.end()) return urgent;
  return roomForBackground ? first : jobs.end();
}

DecodePool::PieceBatch* DecodePool::batchWithPieceLocked() {
  for (PieceBatch* batch : batches)
    if (batch->next < batch->count) return batch;
  return nullptr;
}

void DecodePool::decodeOnePieceLocked(PieceBatch& batch, std::unique_lock<std::mutex>& lock) {
  const std::size_t piece = batch.next++;
  ++batch.running;
  lock.unlock();
  (*batch.decodePiece)(piece);
  lock.lock();
  if (--batch.running == 0 && batch.next == batch.count) piecesDone.notify_all();
}

void DecodePool::runPieces(std::size_t count, const std::function<void(std::size_t)>& decodePiece,
                           std::unique_lock<std::mutex>& lock) {
  PieceBatch batch{&decodePiece, count, 0, 0};
  batches.push_back(&batch);
  // Threads free of requests help; this one decodes pieces too.
  if (count > 1) wakeUp.notify_all();
  while (batch.next < batch.count) decodeOnePieceLocked(batch, lock);
  batches.erase(std::find(batches.begin(), batches.end(), &batch));
  piecesDone.wait(lock, [&batch] { return batch.running == 0; });
}

void DecodePool::workerLoop() {
  // Decodes give way to the host's main thread: its commands and message
  // loop stay responsive while every core decodes. Refused, they run as they are.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    const auto hasWork = [this] {
      return stopping || batchWithPieceLocked() != nullptr || nextRunnableLocked() != jobs.end();
    };
    if (!wakeUp.wait_for(lock, kReaderIdleTime / 2, hasWork)) {
      // Nothing to do for a while: readers left idle go.
      lock.unlock();
      closeIdleReaders();
      lock.lock();
      continue;
    }
    // Stopping wins over queued work: it comes only when no loader is left.
    if (stopping) return;
    // A region a view waits for that no thread has taken goes before the
    // pieces of one being decoded: a thread on a region of its own keeps
    // busy to its end, where a helper that joined late would leave the
    // region's owner waiting for the helper's last piece.
    const auto found = nextRunnableLocked();
    if (found == jobs.end() || found->request.background) {
      if (PieceBatch* batch = batchWithPieceLocked()) {
        decodeOnePieceLocked(*batch, lock);
        continue;
      }
    }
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
