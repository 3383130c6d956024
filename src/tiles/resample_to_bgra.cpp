#include "tiles/resample_to_bgra.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

using OrvelleCore::CachedTile;

namespace {

BilinearTap tapAt(std::int64_t outIndex, double scale, std::int64_t sourceSize) {
  double t = (static_cast<double>(outIndex) + 0.5) * scale - 0.5;
  if (t < 0) t = 0;
  const std::int64_t i0 = std::min(sourceSize - 1, static_cast<std::int64_t>(t));
  const std::int64_t i1 = std::min(sourceSize - 1, i0 + 1);
  const double f = t - static_cast<double>(i0);
  return BilinearTap{static_cast<std::size_t>(i0), static_cast<std::size_t>(i1), 1.0 - f, f};
}

// Brightness, contrast and fade folded into an output row while it is hot.
void mapRow(std::uint8_t* row, std::size_t bytes, const BgraMapping& mapping) {
  const bool keepAlpha = mapping.alpha < 0;
  if (mapping.tone == nullptr) {
    if (!keepAlpha)
      for (std::size_t k = 3; k < bytes; k += 4) row[k] = static_cast<std::uint8_t>(mapping.alpha);
    return;
  }
  const ToneTable& t = *mapping.tone;
  const std::uint8_t alpha = static_cast<std::uint8_t>(mapping.alpha);
  for (std::size_t k = 0; k < bytes; k += 4) {
    const std::uint8_t* p = row + k;
    // Read all four, then write all four: one store per pixel.
    const std::uint8_t mapped[4] = {t[p[0]], t[p[1]], t[p[2]], keepAlpha ? p[3] : alpha};
    std::memcpy(row + k, mapped, 4);
  }
}

// Same size: every sampling point falls on a source pixel (weights exactly 1
// and 0), so each output byte is a source byte, mapped on the way.
void copySameSize(const CachedTile& tile, std::uint8_t* out, const BgraMapping& mapping) {
  const std::size_t rowBytes = static_cast<std::size_t>(tile.width) * 4;
  const std::size_t height = static_cast<std::size_t>(tile.height);
  for (std::size_t i = 0; i < height; ++i) {
    const std::uint8_t* src = tile.pixels.data() + i * rowBytes;
    std::uint8_t* dst = out + (height - 1 - i) * rowBytes;
    if (mapping.tone != nullptr) {
      const ToneTable& t = *mapping.tone;
      for (std::size_t k = 0; k < rowBytes; k += 4) {
        const std::uint8_t mapped[4] = {t[src[k + 2]], t[src[k + 1]], t[src[k]],
                                        mapping.alpha < 0 ? src[k + 3] : static_cast<std::uint8_t>(mapping.alpha)};
        std::memcpy(dst + k, mapped, 4);
      }
      continue;
    }
    for (std::size_t k = 0; k < rowBytes; k += 4) {
      dst[k] = src[k + 2];
      dst[k + 1] = src[k + 1];
      dst[k + 2] = src[k];
      dst[k + 3] = src[k + 3];
    }
    mapRow(dst, rowBytes, mapping);  // fade alone
  }
}

// The two most recently interpolated source rows: neighbouring output rows
// share source rows, and each is interpolated along x once while in use.
// Thread safety: lives inside one resampling call, on its thread.
class RowPair {
 public:
  RowPair(const CachedTile& tile, const std::vector<BilinearTap>& columns, const BilinearRowOps& ops)
      : tile(tile),
        columns(columns),
        ops(ops),
        rows(2 * columns.size() * 4) {}

  const double* row(std::size_t sourceRow, std::size_t keepRow) {
    for (int s = 0; s < 2; ++s)
      if (held[s] == sourceRow) return slot(s);
    const int s = held[0] == keepRow ? 1 : 0;
    const std::uint8_t* source = tile.pixels.data() + sourceRow * static_cast<std::size_t>(tile.width) * 4;
    ops.interpolate(source, columns.data(), columns.size(), slot(s));
    held[s] = sourceRow;
    return slot(s);
  }

 private:
  double* slot(int s) { return rows.data() + static_cast<std::size_t>(s) * columns.size() * 4; }

  const CachedTile& tile;                      // the source
  const std::vector<BilinearTap>& columns;     // x taps of every output column
  const BilinearRowOps& ops;                   // row operations in use
  std::vector<double> rows;                    // two interpolated rows, back to back
  std::size_t held[2] = {SIZE_MAX, SIZE_MAX};  // source row in each slot; SIZE_MAX = none
};

void resampleBilinear(const CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight, std::uint8_t* out,
                      const BgraMapping& mapping, const BilinearRowOps& ops) {
  const double sx = static_cast<double>(tile.width) / outWidth;
  const double sy = static_cast<double>(tile.height) / outHeight;
  const std::size_t width = static_cast<std::size_t>(outWidth);
  std::vector<BilinearTap> columns(width);
  for (std::size_t j = 0; j < width; ++j) columns[j] = tapAt(static_cast<std::int64_t>(j), sx, tile.width);

  RowPair rows(tile, columns, ops);
  for (std::int32_t i = 0; i < outHeight; ++i) {
    const BilinearTap y = tapAt(i, sy, tile.height);
    std::uint8_t* dst = out + static_cast<std::size_t>(outHeight - 1 - i) * width * 4;
    const double* top = rows.row(y.near, y.far);
    if (y.wFar == 0.0)
      ops.round(top, width, dst);  // (1 - 0) x top + 0 x bottom is top exactly
    else
      ops.blend(top, rows.row(y.far, y.near), y.wNear, y.wFar, width, dst);
    mapRow(dst, width * 4, mapping);
  }
}

}  // namespace

std::vector<std::uint8_t> resampleToBgra(const CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight) {
  return resampleToBgra(tile, outWidth, outHeight, BgraMapping{}, fastestRowOps());
}

std::vector<std::uint8_t> resampleToBgra(const CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight,
                                         const BgraMapping& mapping, const BilinearRowOps& ops) {
  if (outWidth <= 0 || outHeight <= 0 || !OrvelleCore::isUsable(tile)) return {};
  try {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
    if (outWidth == tile.width && outHeight == tile.height)
      copySameSize(tile, out.data(), mapping);
    else
      resampleBilinear(tile, outWidth, outHeight, out.data(), mapping, ops);
    return out;
  } catch (const std::bad_alloc&) {
    return {};  // a size nothing can hold: nothing to show, rather than a fault on the main thread
  } catch (const std::length_error&) {
    return {};
  }
}
