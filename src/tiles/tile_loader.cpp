#include "tiles/tile_loader.h"

#include <utility>

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

TileLoader::TileLoader(TileCache& cache, TileDecodeFn decodeTile)
    : cache(&cache), decodeTile(std::move(decodeTile)) {
  // Started only now that every field it reads exists.
  worker = std::thread(&TileLoader::workerLoop, this);
}

TileLoader::~TileLoader() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wakeUp.notify_all();
  if (worker.joinable()) worker.join();
}

void TileLoader::request(const CacheKey& key) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (cache->get(key)) return;  // the renderer finds it on its next poll
    if (queuedKeys.count(key) != 0) return;
    queue.push_back(TileRequest{key, generation});
    try {
      queuedKeys.insert(key);
    } catch (...) {
      queue.pop_back();  // queue and queuedKeys must agree
      throw;
    }
  }
  wakeUp.notify_one();
}

std::shared_ptr<const CachedTile> TileLoader::lookup(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(mutex);
  return cache->get(key);
}

bool TileLoader::takeFailure(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(mutex);
  return failedKeys.erase(key) != 0;
}

void TileLoader::beginGeneration(std::uint64_t newGeneration) {
  std::lock_guard<std::mutex> lock(mutex);
  generation = newGeneration;
  queue.clear();
  queuedKeys.clear();
  failedKeys.clear();
}

void TileLoader::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wakeUp.wait(lock, [this] { return stopping || !queue.empty(); });
    // Stopping wins over queued work: destruction waits for one decode at most.
    if (stopping) return;

    const TileRequest next = queue.front();
    queue.pop_front();
    queuedKeys.erase(next.key);
    if (next.generation != generation) continue;  // an abandoned view's request
    if (cache->get(next.key)) continue;           // produced meanwhile by an earlier request

    lock.unlock();
    std::shared_ptr<const CachedTile> tile = decode(next.key);
    lock.lock();

    bool stored = false;
    if (tile) {
      try {
        // Cached whatever the generation now: a later view may need it.
        cache->put(next.key, std::move(tile));
        stored = true;
      } catch (...) {
        // Out of memory for the cache's bookkeeping: counts as a failed decode.
      }
    }
    if (!stored && next.generation == generation) {
      try {
        failedKeys.insert(next.key);
      } catch (...) {
        // Nothing left to record it with; the renderer's retry covers the key.
      }
    }
  }
}

std::shared_ptr<const CachedTile> TileLoader::decode(const CacheKey& key) {
  if (!decodeTile) return {};
  try {
    std::uint64_t byteCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::unique_ptr<std::uint8_t[]> buffer = decodeTile(key, byteCount, width, height);
    if (!buffer) return {};
    auto tile = std::make_shared<CachedTile>();
    tile->pixels.assign(buffer.get(), buffer.get() + byteCount);
    tile->width = width;
    tile->height = height;
    // A tile that cannot be composed would otherwise sit in the cache as a
    // success that the renderer can never show; it is a failed decode.
    if (!OrvelleCore::isUsable(*tile)) return {};
    return tile;
  } catch (...) {
    return {};  // decoder exceptions and allocation failures alike
  }
}
