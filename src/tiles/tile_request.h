// TileRequest: one queued request of a TileLoader.
//
// Thread safety: a plain value, only touched under the loader's mutex.
#pragma once

#include "tiles/cache_key.h"

#include <cstdint>

struct TileRequest {
  OrvelleCore::CacheKey key;     // the tile asked for
  std::uint64_t generation = 0;  // the loader's generation when it was queued
  bool fromBlocks = false;       // assembled from the loader's blocks of the level
  bool background = false;      // decoded only while no other request waits
};
