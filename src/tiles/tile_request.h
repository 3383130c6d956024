// TileRequest: one queued request of a TileLoader.
//
// Thread safety: a plain value, only touched under the loader's mutex.
#pragma once

#include "tiles/cache_key.h"

#include <cstdint>

struct TileRequest {
  OrvelleCore::CacheKey key;     // the tile asked for
  std::uint64_t generation = 0;  // the loader's generation when it was queued
  bool backdrop = false;         // no view waits on it (a whole-image overview): decoded after every region
};
