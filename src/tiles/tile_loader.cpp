#include "tiles/tile_loader.h"

#include <utility>

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

TileLoader::TileLoader(DecodePool& sharedPool, TileDecodeFn decode)
    : pool(&sharedPool), decodeTile(std::move(decode)) {
  owner = pool->attach(*this);
}

TileLoader::TileLoader(TileCache& cache, TileDecodeFn decode)
    : ownPool(std::make_unique<DecodePool>(cache, 1)), pool(ownPool.get()), decodeTile(std::move(decode)) {
  owner = pool->attach(*this);
}

TileLoader::~TileLoader() { pool->detach(*this); }

void TileLoader::request(const CacheKey& key, bool backdrop) {
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    if (pool->cache->get(key, owner)) return;  // the renderer finds it on its next poll
    if (queuedKeys.count(key) != 0) return;
    pool->jobs.push_back(DecodePool::Job{this, TileRequest{key, generation, backdrop}});
    try {
      queuedKeys.insert(key);
    } catch (...) {
      pool->jobs.pop_back();  // the queue and queuedKeys must agree
      throw;
    }
  }
  pool->wakeUp.notify_one();
}

std::shared_ptr<const CachedTile> TileLoader::lookup(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(pool->mutex);
  return pool->cache->get(key, owner);
}

bool TileLoader::takeFailure(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(pool->mutex);
  return failedKeys.erase(key) != 0;
}

void TileLoader::beginGeneration(std::uint64_t newGeneration) {
  std::lock_guard<std::mutex> lock(pool->mutex);
  generation = newGeneration;
  pool->dropJobsLocked(*this);
  queuedKeys.clear();
  failedKeys.clear();
}

std::shared_ptr<const CachedTile> TileLoader::decode(const CacheKey& key) const {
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
