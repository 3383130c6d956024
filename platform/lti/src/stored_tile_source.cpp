/*
 * Turns a tile's index entry into pixels: reads the compressed bytes, checks them and expands them
 * into the caller's buffer. Each step returns its own status, and the first failure ends the call.
 */
#include "stored_tile_source.h"

#include "sidformat/checksum.h"

#include <zstd.h>

#include <new>

namespace lti_impl {

using namespace sidformat;

std::unique_ptr<StoredTileSource> StoredTileSource::create(UniqueFd file, std::vector<IndexEntry> index,
                                                           const PyramidLayout& layout) {
  // Made before the object, so that a failure can be returned as null.
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) return nullptr;
  return std::unique_ptr<StoredTileSource>(new StoredTileSource(std::move(file), std::move(index), layout, context));
}

StoredTileSource::StoredTileSource(UniqueFd file, std::vector<IndexEntry> index, const PyramidLayout& layout,
                                   ZSTD_DCtx* context)
    : m_file(std::move(file)), m_index(std::move(index)), m_layout(layout), m_context(context) {}

void DecompressionContextFree::operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }

Status StoredTileSource::decode(int level, std::int32_t tx, std::int32_t ty, const PixelRect& /*rect*/,
                                std::uint8_t* out) {
  const IndexEntry& entry = m_index[m_layout.tileNumber(level, tx, ty)];
  try {
    m_compressed.resize(entry.compressedSize);
  } catch (const std::bad_alloc&) {
    return kStsReadOutOfMemory;
  }
  if (!readFully(m_file.get(), m_compressed.data(), entry.compressedSize, entry.offset)) return kStsReadIoError;
  // Checked before decompression, so that damaged bytes are reported as a checksum fault and not
  // as a bad stream.
  if (checksum64(m_compressed.data(), entry.compressedSize) != entry.checksum) return kStsTileChecksum;
  // `out` must have room for rawSize bytes. A stream that expands to more is an error from zstd;
  // one that expands to fewer fails the size test below.
  const size_t size = ZSTD_decompressDCtx(m_context.get(), out, entry.rawSize, m_compressed.data(), entry.compressedSize);
  if (ZSTD_isError(size)) return kStsTileDecompress;
  if (size != entry.rawSize) return kStsTileSizeMismatch;
  return kOk;
}

}  // namespace lti_impl
