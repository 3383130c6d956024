// TileCache: decoded tiles, least recently used first out, over a budget
// counted in bytes of pixel data. Tiles are held by owner (one image's
// loader each) and key, so that the images of every session can share one
// cache and one budget; eviction looks at recency alone, whoever the owner.
//
// Thread safety: none of its own; every call is made with the mutex of the
// decode pool that holds the cache.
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
  std::shared_ptr<const OrvelleCore::CachedTile> get(const OrvelleCore::CacheKey& key, std::uint64_t owner = 0);

  // Stores `tile` as the most recently used, replacing any tile under the same
  // key, then evicts from the least recently used end while the held bytes
  // exceed the budget and more than one tile is held. An empty tile is ignored.
  void put(const OrvelleCore::CacheKey& key, std::shared_ptr<const OrvelleCore::CachedTile> tile,
           std::uint64_t owner = 0);
  // True when a tile of `owner` is held under `key`; not a use (the recency
  // order stays).
  bool holds(const OrvelleCore::CacheKey& key, std::uint64_t owner) const {
    return entries.count(OwnedKey{owner, key}) != 0;
  }
  // Releases the tile of `owner` under `key`, if held (one that another
  // tile now holds the pixels of).
  void drop(const OrvelleCore::CacheKey& key, std::uint64_t owner);
  // Releases every tile of `owner` (an image whose session ended).
  void dropOwner(std::uint64_t owner);

  // Counts `bytes` held outside the cache (extra readers' decode buffers)
  // against the budget, evicting tiles to make room; unreserve gives them back.
  void reserve(std::uint64_t bytes);
  void unreserve(std::uint64_t bytes);

  // Bytes of pixel data held now; for diagnostics and tests.
  std::uint64_t usedByteCount() const { return usedBytes; }
  std::uint64_t reservedByteCount() const { return reservedBytes; }
  std::uint64_t budget() const { return budgetBytes; }

 private:
  // A key and the owner it was decoded for.
  struct OwnedKey {
    std::uint64_t owner = 0;
    OrvelleCore::CacheKey key;
    friend bool operator<(const OwnedKey& a, const OwnedKey& b) {
      if (a.owner != b.owner) return a.owner < b.owner;
      return a.key < b.key;
    }
  };
  using Recency = std::list<OwnedKey>;

  // One cached tile and its place in the recency list; guarded with the cache.
  struct Entry {
    std::shared_ptr<const OrvelleCore::CachedTile> tile;  // the cache's own reference
    Recency::iterator lruPos;                              // this entry's node in lru
  };

  void evictToBudget();

  const std::uint64_t budgetBytes;                   // byte budget, fixed at construction
  std::uint64_t usedBytes = 0;                       // sum of pixels.size() over the held tiles
  std::uint64_t reservedBytes = 0;                   // counted against the budget from outside
  std::map<OwnedKey, Entry> entries;                 // the cached tiles by owner and key
  Recency lru;                                       // front = most recently used, back = least
};
