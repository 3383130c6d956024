// Tiles of a stored image: read with pread through the reader's own file
// descriptor, checked against the index checksum and decompressed with zstd.
#pragma once

#include "sidformat/sid_header.h"
#include "tile_source.h"
#include "unique_fd.h"

#include <memory>
#include <vector>

struct ZSTD_DCtx_s;

namespace lti_impl {

struct DecompressionContextFree {
  void operator()(ZSTD_DCtx_s* context) const;
};

// Used by one thread at a time; its buffers and context are reused across tiles.
class StoredTileSource final : public TileSource {
 public:
  // Null when no decompression context can be made.
  static std::unique_ptr<StoredTileSource> create(UniqueFd file, std::vector<sidformat::IndexEntry> index,
                                                  const sidformat::PyramidLayout& layout);

  sidformat::Status decode(int level, std::int32_t tx, std::int32_t ty, const sidformat::PixelRect& rect,
                           std::uint8_t* out) override;

 private:
  StoredTileSource(UniqueFd file, std::vector<sidformat::IndexEntry> index, const sidformat::PyramidLayout& layout,
                   ZSTD_DCtx_s* context);

  UniqueFd m_file;                             // this reader's descriptor of the file
  std::vector<sidformat::IndexEntry> m_index;  // one entry per tile, validated at open
  const sidformat::PyramidLayout& m_layout;    // tile numbering, owned by the reader
  std::unique_ptr<ZSTD_DCtx_s, DecompressionContextFree> m_context;  // reused for every tile
  std::vector<std::uint8_t> m_compressed;      // the tile's bytes as read
};

}  // namespace lti_impl
