#include "tiles/tile_cache.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

TileCache::TileCache(std::uint64_t budgetBytes) : budgetBytes(budgetBytes) {}

std::shared_ptr<const CachedTile> TileCache::get(const CacheKey& key, std::uint64_t owner) {
  auto it = entries.find(OwnedKey{owner, key});
  if (it == entries.end()) return {};
  // A splice relinks the node: no allocation, and other positions stay valid.
  lru.splice(lru.begin(), lru, it->second.lruPos);
  return it->second.tile;
}

void TileCache::put(const CacheKey& key, std::shared_ptr<const CachedTile> tile, std::uint64_t owner) {
  if (!tile) return;
  const std::uint64_t bytes = tile->pixels.size();
  const OwnedKey owned{owner, key};
  auto it = entries.find(owned);
  if (it != entries.end()) {
    // Same key: swap the tile in place and make it the most recent.
    usedBytes -= it->second.tile->pixels.size();
    it->second.tile = std::move(tile);
    lru.splice(lru.begin(), lru, it->second.lruPos);
  } else {
    lru.push_front(owned);
    try {
      entries.emplace(owned, Entry{std::move(tile), lru.begin()});
    } catch (...) {
      lru.pop_front();  // keep every list node matched by an entry
      throw;
    }
  }
  usedBytes += bytes;
  evictToBudget();
}

void TileCache::reserve(std::uint64_t bytes) {
  reservedBytes += bytes;
  evictToBudget();
}

void TileCache::unreserve(std::uint64_t bytes) { reservedBytes -= std::min(bytes, reservedBytes); }

void TileCache::evictToBudget() {
  // The newest tile sits at the front and the loop leaves one tile, so a tile
  // larger than the whole budget stays until the next put.
  while (usedBytes + reservedBytes > budgetBytes && lru.size() > 1) {
    auto victim = entries.find(lru.back());
    if (victim != entries.end()) {
      usedBytes -= victim->second.tile->pixels.size();
      entries.erase(victim);
    }
    lru.pop_back();
  }
}

void TileCache::drop(const CacheKey& key, std::uint64_t owner) {
  const auto it = entries.find(OwnedKey{owner, key});
  if (it == entries.end()) return;
  usedBytes -= it->second.tile->pixels.size();
  lru.erase(it->second.lruPos);
  entries.erase(it);
}

void TileCache::dropOwner(std::uint64_t owner) {
  constexpr auto kLeast = std::numeric_limits<std::int32_t>::min();
  const CacheKey first{std::numeric_limits<double>::lowest(), kLeast, kLeast, kLeast, kLeast};
  auto it = entries.lower_bound(OwnedKey{owner, first});
  while (it != entries.end() && it->first.owner == owner) {
    usedBytes -= it->second.tile->pixels.size();
    lru.erase(it->second.lruPos);
    it = entries.erase(it);
  }
}
