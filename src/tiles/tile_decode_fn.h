// TileDecodeFn and TileDecodeIntoFn: how a TileLoader turns a key into
// decoded pixels, in a buffer of the decoder's or in rows of the loader's.
#pragma once

#include "image/level_read.h"
#include "tiles/cache_key.h"

#include <cstdint>
#include <functional>
#include <memory>

// Decodes `key`. On success returns a buffer of `byteCount` bytes of RGBA
// (4 bytes a pixel, rows top down) and sets `width` and `height`; returns
// null on failure, and may throw (a throw counts as a failure).
using TileDecodeFn = std::function<std::unique_ptr<std::uint8_t[]>(
    const OrvelleCore::CacheKey& key, std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height)>;

// Decodes `key` into `into`, whose size the key's level rectangle gives (as
// the loader's block grid computes it); false on failure, and for rows of
// another size. Never throws.
using TileDecodeIntoFn = std::function<bool(const OrvelleCore::CacheKey& key, const RgbaRows& into)>;
