/*
 * Scales a decoded RGBA tile to a requested size as BGRA rows, bottom row first, with a byte
 * mapping applied on the way. The long overload checks the input, allocates the output and picks
 * the path: a row copy when the size is unchanged, else bilinear sampling from tables of source
 * positions worked out beforehand.
 */
#include "tiles/resample_to_bgra.h"

#include "tiles/bgra_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

using OrvelleCore::CachedTile;

namespace {

// Shrinking 4 pixels to 2 gives scale 2, so output 0 samples at 0.5: pixels 0 and 1, half each.
// Growing 2 to 4, output 3 samples at 1.25, where both indices clamp to pixel 1 and the weights
// still sum to 1.
BilinearTap tapAt(std::int64_t outIndex, double scale, std::int64_t sourceSize) {
  double t = (static_cast<double>(outIndex) + 0.5) * scale - 0.5;
  // Without this, a position of -0.25 would truncate to pixel 0 and leave weights of 1.25 and
  // -0.25.
  if (t < 0) t = 0;
  const std::int64_t i0 = std::min(sourceSize - 1, static_cast<std::int64_t>(t));
  const std::int64_t i1 = std::min(sourceSize - 1, i0 + 1);
  const double f = t - static_cast<double>(i0);
  return BilinearTap{static_cast<std::size_t>(i0), static_cast<std::size_t>(i1), 1.0 - f, f};
}

// Same size: every sampling point falls on a source pixel (weights exactly 1
// and 0), so each output byte is a source byte, mapped on the way: each row
// reordered, then mapped while it is in cache.
void copySameSize(const CachedTile& tile, std::uint8_t* out, const BgraMapping& mapping) {
  const std::size_t rowBytes = static_cast<std::size_t>(tile.width) * 4;
  const std::size_t height = static_cast<std::size_t>(tile.height);
  // Null when there is no tone; the loop then maps through mapBgraRow.
  const BgraRowMap vectorMap = mapping.tone != nullptr ? vectorBgraRowMap() : nullptr;
  for (std::size_t i = 0; i < height; ++i) {
    // Flips the rows: of 3, source row 0 lands in output row 2.
    std::uint8_t* dst = out + (height - 1 - i) * rowBytes;
    rgbaRowToBgra(tile.pixels.data() + i * rowBytes, dst, rowBytes);
    if (vectorMap != nullptr)
      vectorMap(dst, rowBytes, mapping);
    else
      mapBgraRow(dst, rowBytes, mapping);
  }
}

void resampleBilinear(const CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight, std::uint8_t* out,
                      const BgraMapping& mapping, const BilinearRowOps& ops) {
  const double sx = static_cast<double>(tile.width) / outWidth;
  const double sy = static_cast<double>(tile.height) / outHeight;
  std::vector<BilinearTap> columns(static_cast<std::size_t>(outWidth));
  for (std::size_t j = 0; j < columns.size(); ++j) columns[j] = tapAt(static_cast<std::int64_t>(j), sx, tile.width);
  std::vector<BilinearTap> rows(static_cast<std::size_t>(outHeight));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = tapAt(static_cast<std::int64_t>(i), sy, tile.height);

  BilinearResampling job;
  // The job only borrows the tile's pixels and both tables, which must live until resample
  // returns.
  job.source = {tile.pixels.data(), static_cast<std::size_t>(tile.width), static_cast<std::size_t>(tile.height)};
  job.columns = columns.data();
  job.columnCount = columns.size();
  job.rows = rows.data();
  job.rowCount = rows.size();
  job.mapping = mapping;
  ops.resample(job, out);
}

}  // namespace

ComposedPixels resampleToBgra(const CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight) {
  return resampleToBgra(tile, outWidth, outHeight, BgraMapping{}, fastestRowOps());
}

ComposedPixels resampleToBgra(const CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight,
                              const BgraMapping& mapping, const BilinearRowOps& ops) {
  // Must come before the scales are computed, which divide by the output size.
  if (outWidth <= 0 || outHeight <= 0 || !OrvelleCore::isUsable(tile)) return {};
  try {
    ComposedPixels out(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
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
