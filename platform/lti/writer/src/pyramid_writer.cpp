/*
 * Builds a tiled, compressed image pyramid in one pass over the rows. Rows collect in the strip of
 * level 0; a full strip is cut into tiles, written, and averaged into the strip of the next level,
 * which may fill and be written in turn. The file holds a provisional header, then the tiles in
 * the order they were completed, then the index. Once all rows are in, finish empties the partly
 * filled strips, writes the index and replaces the header. A writer destroyed before finish
 * succeeds removes its file.
 */
#include "sidfile/pyramid_writer.h"

#include "header_builder.h"
#include "output_file.h"

#include "sidformat/checksum.h"
#include "sidformat/downsample.h"
#include "sidformat/pyramid_layout.h"
#include "sidformat/sample_types.h"

#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace sidfile {

namespace {

using sidformat::Header;
using sidformat::IndexEntry;
using sidformat::PyramidLayout;

constexpr int kCompressionLevel = 1;  // fast; the decoder does not care

struct CCtxFree {
  void operator()(ZSTD_CCtx* ctx) const { ZSTD_freeCCtx(ctx); }
};

// The rows of one level that wait for their tile row to fill; owned by one writer.
struct LevelStrip {
  std::int32_t width = 0;                        // pixels across this level
  std::int32_t rowsDone = 0;                     // rows already written as tiles
  std::int32_t rows = 0;                         // rows held now, at most the tile size
  std::vector<std::vector<std::uint8_t>> planes; // per band: tileSize rows of `width` samples
};

}  // namespace

// Not thread-safe, like the PyramidWriter that owns it.
class PyramidWriter::Impl {
 public:
  // The layout and sample size are computed from m_header, and the index size from m_layout, so
  // these members must stay declared in this order. The parameter `header` is already moved from
  // by then.
  Impl(std::string path, Header header)
      : m_path(std::move(path)),
        m_header(std::move(header)),
        m_layout(m_header.width, m_header.height, m_header.tileSize),
        m_bytes(sidformat::bytesPerSample(m_header.dataType)),
        m_index(m_layout.tileCount()) {}

  // The file is closed before it is removed, because Windows does not delete a file that this
  // descriptor still holds open.
  ~Impl() {
    if (m_fd >= 0) closeOutputFile(m_fd);
    if (!m_finished) removeOutputFile(m_path);
  }

  bool start(std::string* error) {
    m_fd = createOutputFile(m_path);
    if (m_fd < 0) return fail(error, "cannot create " + m_path + ": " + std::strerror(errno));
    m_cctx.reset(ZSTD_createCCtx());
    if (!m_cctx) return fail(error, "cannot create a compression context");
    // The index fields are not known yet, but the header already has its final length. This fixes
    // where the first tile begins and lets finish overwrite the header in place.
    const auto header = sidformat::serializeHeader(m_header);
    if (!writeAt(m_fd, header.data(), header.size(), 0)) return ioFailure(error);
    m_headerSize = header.size();
    m_offset = header.size();
    const size_t side = m_header.tileSize;
    for (int k = 0; k < m_layout.levelCount(); ++k) {
      LevelStrip strip;
      strip.width = m_layout.level(k).width;
      // Room for one full tile row per band. With a tile size of 256, a level 1000 pixels wide and
      // 2-byte samples, that is 256 * 1000 * 2 = 512000 bytes.
      strip.planes.assign(m_header.bands, std::vector<std::uint8_t>(side * static_cast<size_t>(strip.width) * m_bytes));
      m_levels.push_back(std::move(strip));
    }
    return true;
  }

  bool addPlanar(const void* const* planes, std::int32_t rows, std::string* error) {
    if (!checkRows(rows, error)) return false;
    // The reference stays valid across flushes because m_levels does not grow after start.
    LevelStrip& top = m_levels[0];
    const size_t rowBytes = static_cast<size_t>(top.width) * m_bytes;
    std::int32_t done = 0;
    while (done < rows) {
      // Takes no more rows than the strip has room for. With a tile size of 256, 200 rows held and
      // 100 given, the first pass copies 56 and flushes, and the second copies 44.
      const std::int32_t n = std::min<std::int32_t>(rows - done, static_cast<std::int32_t>(m_header.tileSize) - top.rows);
      for (size_t b = 0; b < m_header.bands; ++b) {
        std::memcpy(top.planes[b].data() + static_cast<size_t>(top.rows) * rowBytes,
                    static_cast<const std::uint8_t*>(planes[b]) + static_cast<size_t>(done) * rowBytes,
                    static_cast<size_t>(n) * rowBytes);
      }
      if (!rowsAdded(n, error)) return false;
      done += n;
    }
    return true;
  }

  bool addInterleaved(const void* pixels, std::int32_t rows, std::string* error) {
    if (!checkRows(rows, error)) return false;
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    const size_t bands = m_header.bands;
    LevelStrip& top = m_levels[0];
    const size_t width = static_cast<size_t>(top.width);
    for (std::int32_t r = 0; r < rows; ++r) {
      sidformat::visitSampleType(m_header.dataType, [&](auto sample) {
        using T = decltype(sample);
        const size_t at = static_cast<size_t>(top.rows) * width;
        for (size_t b = 0; b < bands; ++b) {
          T* dst = reinterpret_cast<T*>(top.planes[b].data()) + at;
          // Sample i of band b lies at i * bands + b in the row: with 3 bands, pixel 2 of band 1
          // is sample 7. Copying by memcpy lets the caller's pixels be unaligned for T.
          for (size_t i = 0; i < width; ++i) std::memcpy(dst + i, src + (i * bands + b) * sizeof(T), sizeof(T));
        }
      });
      src += width * bands * m_bytes;
      // Reported row by row, so that a full strip is flushed before the next row is copied and
      // `at` starts again from 0.
      if (!rowsAdded(1, error)) return false;
    }
    return true;
  }

  bool setRange(const std::vector<double>& min, const std::vector<double>& max, std::string* error) {
    // The range takes up space in the header, whose length was fixed at start, so its values can
    // be replaced but a range cannot be added.
    if (!m_header.hasRange) return fail(error, "no dynamic range was reserved when the file was started");
    if (min.size() != m_header.bands || max.size() != m_header.bands) {
      return fail(error, "the dynamic range needs one minimum and one maximum per band");
    }
    m_header.rangeMin = min;
    m_header.rangeMax = max;
    return true;
  }

  bool finish(std::string* error) {
    if (m_rowsIn != m_header.height) {
      return fail(error, "only " + std::to_string(m_rowsIn) + " of " + std::to_string(m_header.height) +
                             " rows were given");
    }
    // Runs from the finest level upwards, because flushing level k adds rows to level k + 1. With
    // 300 rows and a tile size of 256, level 1 already holds 128 rows; flushing the 44 left in
    // level 0 adds 22, and only then are its 150 rows complete.
    for (size_t k = 0; k < m_levels.size(); ++k) {
      if (m_levels[k].rows > 0 && !flush(static_cast<int>(k), error)) return false;
    }
    // writeTile sets rawSize, so a zero marks an entry that no flush has filled.
    for (const IndexEntry& entry : m_index) {
      if (entry.rawSize == 0) return fail(error, "internal error: a tile of the pyramid was never written");
    }
    const size_t indexBytes = m_index.size() * sidformat::kIndexEntryBytes;
    std::vector<std::uint8_t> index(indexBytes);
    for (size_t i = 0; i < m_index.size(); ++i) {
      sidformat::serializeIndexEntry(m_index[i], index.data() + i * sidformat::kIndexEntryBytes);
    }
    // The index goes directly after the last tile, where m_offset now points. It must be
    // serialized before the header, which records its checksum.
    m_header.indexOffset = m_offset;
    m_header.tileCount = m_index.size();
    m_header.indexChecksum = sidformat::checksum64(index.data(), index.size());
    const auto header = sidformat::serializeHeader(m_header);
    // A longer header would overwrite the start of the first tile.
    if (header.size() != m_headerSize) return fail(error, "the header changed size while the file was written");
    if (!writeAt(m_fd, index.data(), index.size(), m_offset) || !writeAt(m_fd, header.data(), header.size(), 0)) {
      return ioFailure(error);
    }
    // Cleared before closing, so that the destructor does not close the same descriptor twice. If
    // the close fails, m_finished stays false and the file is removed.
    const int fd = m_fd;
    m_fd = -1;
    if (closeOutputFile(fd) != 0) return ioFailure(error);
    m_finished = true;
    return true;
  }

 private:
  bool checkRows(std::int32_t rows, std::string* error) const {
    // Compares with the rows still missing instead of adding to m_rowsIn, which could overflow.
    // Zero rows pass and add nothing.
    if (rows < 0 || rows > m_header.height - m_rowsIn) {
      return fail(error, "more rows given than the image has (" + std::to_string(m_header.height) + ")");
    }
    return true;
  }

  // Reads errno, so it must be called straight after the failed file operation, before another
  // call can change it.
  bool ioFailure(std::string* error) const { return fail(error, "cannot write " + m_path + ": " + std::strerror(errno)); }

  // Counts rows already copied into the top strip. The fullness test is for equality, so n must
  // not exceed the room that was left.
  bool rowsAdded(std::int32_t n, std::string* error) {
    m_rowsIn += n;
    m_levels[0].rows += n;
    if (m_levels[0].rows == static_cast<std::int32_t>(m_header.tileSize)) return flush(0, error);
    return true;
  }

  // Writes level k's held rows as one tile row, then averages them into level k + 1.
  bool flush(int k, std::string* error) {
    LevelStrip& strip = m_levels[static_cast<size_t>(k)];
    // Only a level's last flush can be short, so rowsDone is a multiple of the tile size here: 512
    // rows done at a tile size of 256 give tile row 2.
    const std::int32_t ty = strip.rowsDone / static_cast<std::int32_t>(m_header.tileSize);
    const size_t rowBytes = static_cast<size_t>(strip.width) * m_bytes;
    for (std::int32_t tx = 0; tx < m_layout.level(k).tilesAcross; ++tx) {
      const sidformat::PixelRect rect = m_layout.tileRect(k, tx, ty);
      const size_t tileRowBytes = static_cast<size_t>(rect.width) * m_bytes;
      // Sized from the tile's own rectangle, so a tile cut short by the image edge is stored
      // without padding.
      m_tile.resize(tileRowBytes * static_cast<size_t>(rect.height) * m_header.bands);
      std::uint8_t* out = m_tile.data();
      for (size_t b = 0; b < m_header.bands; ++b) {
        for (std::int32_t j = 0; j < rect.height; ++j) {
          // rect.x is a column of the whole level, but j counts from the top of the strip, so
          // rect.y plays no part.
          std::memcpy(out, strip.planes[b].data() + static_cast<size_t>(j) * rowBytes + static_cast<size_t>(rect.x) * m_bytes,
                      tileRowBytes);
          out += tileRowBytes;
        }
      }
      if (!writeTile(m_layout.tileNumber(k, tx, ty), error)) return false;
    }

    if (static_cast<size_t>(k) + 1 < m_levels.size()) {
      LevelStrip& next = m_levels[static_cast<size_t>(k) + 1];
      const size_t nextRowBytes = static_cast<size_t>(next.width) * m_bytes;
      // Two rows make one row of the next level. An odd last row has no partner and goes in with a
      // null `below`, so 5 rows give 3. Pairs do not carry over between strips, which relies on an
      // even tile size.
      for (std::int32_t j = 0; j < strip.rows; j += 2) {
        for (size_t b = 0; b < m_header.bands; ++b) {
          const std::uint8_t* a = strip.planes[b].data() + static_cast<size_t>(j) * rowBytes;
          const std::uint8_t* below = j + 1 < strip.rows ? a + rowBytes : nullptr;
          sidformat::averageRows(m_header.dataType, a, below, strip.width,
                                 next.planes[b].data() + static_cast<size_t>(next.rows) * nextRowBytes);
        }
        // The next level can fill in the middle of this loop. Its flush sets next.rows back to 0,
        // so the following row starts a new strip. It also reuses m_tile, which is free because
        // this level's tiles are already written.
        if (++next.rows == static_cast<std::int32_t>(m_header.tileSize) && !flush(k + 1, error)) return false;
      }
    }
    // Reset only after the averaging, which still needs the row count.
    strip.rowsDone += strip.rows;
    strip.rows = 0;
    return true;
  }

  bool writeTile(std::uint64_t number, std::string* error) {
    // The bound is zstd's worst case for this input size, so the compressed tile fits even when
    // the pixels do not shrink.
    m_compressed.resize(ZSTD_compressBound(m_tile.size()));
    const size_t size = ZSTD_compressCCtx(m_cctx.get(), m_compressed.data(), m_compressed.size(), m_tile.data(),
                                          m_tile.size(), kCompressionLevel);
    if (ZSTD_isError(size)) return fail(error, std::string("compression failed: ") + ZSTD_getErrorName(size));
    // Tiles of different levels mix in the file as strips fill, so the entry is chosen by tile
    // number while the offset is simply the current end of the data.
    IndexEntry& entry = m_index[number];
    entry.offset = m_offset;
    // Covers the compressed bytes, which is what StoredTileSource::decode checks before it
    // decompresses.
    entry.checksum = sidformat::checksum64(m_compressed.data(), size);
    entry.compressedSize = static_cast<std::uint32_t>(size);
    entry.rawSize = static_cast<std::uint32_t>(m_tile.size());
    if (!writeAt(m_fd, m_compressed.data(), size, m_offset)) return ioFailure(error);
    m_offset += size;
    return true;
  }

  std::string m_path;                           // the file being written
  Header m_header;                              // final except for the index fields and the range values
  PyramidLayout m_layout;                       // levels and tiles of the image
  size_t m_bytes;                               // bytes per sample
  std::vector<IndexEntry> m_index;              // one entry per tile, filled as tiles are written
  std::vector<LevelStrip> m_levels;             // rows waiting per level
  std::vector<std::uint8_t> m_tile;             // the tile being written, planar
  std::vector<std::uint8_t> m_compressed;       // its compressed form
  std::unique_ptr<ZSTD_CCtx, CCtxFree> m_cctx;  // reused compression context
  int m_fd = -1;                                // the open file
  size_t m_headerSize = 0;                      // bytes of the header, fixed once started
  std::uint64_t m_offset = 0;                   // where the next tile goes
  std::int32_t m_rowsIn = 0;                    // full-resolution rows received
  bool m_finished = false;                      // the file is complete and stays
};

std::unique_ptr<PyramidWriter> PyramidWriter::create(const std::string& path, const ImageSpec& spec,
                                                     std::string* error) {
  Header header;
  // Checked before the Impl exists, so a rejected description does not touch a file already at the
  // path.
  if (!headerFromSpec(spec, sidformat::Kind::Stored, "", &header, error)) return nullptr;
  auto impl = std::make_unique<Impl>(path, std::move(header));
  if (!impl->start(error)) return nullptr;
  return std::unique_ptr<PyramidWriter>(new PyramidWriter(std::move(impl)));
}

PyramidWriter::PyramidWriter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
PyramidWriter::~PyramidWriter() = default;

bool PyramidWriter::addInterleavedRows(const void* pixels, std::int32_t rows, std::string* error) {
  return m_impl->addInterleaved(pixels, rows, error);
}
bool PyramidWriter::addPlanarRows(const void* const* planes, std::int32_t rows, std::string* error) {
  return m_impl->addPlanar(planes, rows, error);
}
bool PyramidWriter::setRange(const std::vector<double>& min, const std::vector<double>& max, std::string* error) {
  return m_impl->setRange(min, max, error);
}
bool PyramidWriter::finish(std::string* error) { return m_impl->finish(error); }

}  // namespace sidfile
