// TileCache: one image's decoded tiles, least recently used first out, over a
// budget counted in bytes of pixel data.
//
// Thread safety: none of its own; every call is made with the owning
// TileLoader's mutex held.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/cached_tile.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>

class TileCache {
 public:
  explicit TileCache(std::uint64_t budgetBytes);
  TileCache(const TileCache&) = delete;
  TileCache& operator=(const TileCache&) = delete;

  // The tile stored under `key`, or empty. A hit makes the key the most
  // recently used; it allocates nothing.
  std::shared_ptr<const OrvelleCore::CachedTile> get(const OrvelleCore::CacheKey& key);

  // Stores `tile` as the most recently used, replacing any tile under the same
  // key, then evicts from the least recently used end while the held bytes
  // exceed the budget and more than one tile is held. An empty tile is ignored.
  void put(const OrvelleCore::CacheKey& key, std::shared_ptr<const OrvelleCore::CachedTile> tile);

  // Bytes of pixel data held now; for diagnostics and tests.
  std::uint64_t usedByteCount() const { return usedBytes; }

 private:
  using Recency = std::list<OrvelleCore::CacheKey>;

  // One cached tile and its place in the recency list; guarded with the cache.
  struct Entry {
    std::shared_ptr<const OrvelleCore::CachedTile> tile;  // the cache's own reference
    Recency::iterator lruPos;                              // this entry's node in lru
  };

  void evictToBudget();

  const std::uint64_t budgetBytes;                   // byte budget, fixed at construction
  std::uint64_t usedBytes = 0;                       // sum of pixels.size() over the held tiles
  std::map<OrvelleCore::CacheKey, Entry> entries;    // the cached tiles by key
  Recency lru;                                       // front = most recently used, back = least
};
