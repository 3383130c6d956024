// TileDecodeFn: how a TileLoader turns a key into decoded pixels.
#pragma once

#include "tiles/cache_key.h"

#include <cstdint>
#include <functional>
#include <memory>

// Decodes `key`. On success returns a buffer of `byteCount` bytes of RGBA
// (4 bytes a pixel, rows top down) and sets `width` and `height`; returns
// null on failure, and may throw (a throw counts as a failure).
using TileDecodeFn = std::function<std::unique_ptr<std::uint8_t[]>(
    const OrvelleCore::CacheKey& key, std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height)>;
