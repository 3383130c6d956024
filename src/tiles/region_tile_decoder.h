// decodeRegionTile: the renderer's decode function, reading a key's region
// from a shared MrSIDImage.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/tile_decode_fn.h"

#include <cstdint>
#include <memory>

class ImageReaders;
class MrSIDImage;

// Decodes `key` at the key's own power-of-two magnification, however coarse
// (readRegionAtLevel), holding image.m_mutex for the decode only. Null on
// failure; throws std::runtime_error for a closed image. `byteCount`,
// `width` and `height` are set only on success.
std::unique_ptr<std::uint8_t[]> decodeRegionTile(MrSIDImage& image, const OrvelleCore::CacheKey& key,
                                                 std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height);

// The same through a reader of `readers` that no other thread is in, into
// the caller's rows, which must be of the decoded size; false on failure,
// for rows of another size, and at once when a reader of the file faulted.
// Never throws; safe on several threads at once.
bool decodeRegionTileInto(ImageReaders& readers, const OrvelleCore::CacheKey& key, const RgbaRows& into);

// A TileDecodeFn bound to `image`, which must outlive every loader using it.
TileDecodeFn regionTileDecoder(MrSIDImage& image);
// A TileDecodeIntoFn over `readers`, which must outlive every loader using
// it; it may run on several threads at once.
TileDecodeIntoFn regionTileDecoderInto(ImageReaders& readers);
