#include "image/level_read.h"
#include "image/mrsid_image.h"
#include "plot/bmp_writer.h"
#include "plot/box_downsample.h"
#include "plot/plot_tiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Bitmap names tried for one tile when each turns out taken at the moment
// of writing (created between naming and writing).
constexpr int kWriteTries = 8;

PlotTileFailure tileFailure(BmpWriteFailure failure) {
  return failure == BmpWriteFailure::kNameTaken ? PlotTileFailure::kNameTaken : PlotTileFailure::kWrite;
}

}  // namespace

bool renderPlotTile(MrSIDImage& image, PlotTile& tile, const PlotTileNamer* namer) {
  if (tile.width <= 0 || tile.height <= 0) return false;
  if (tile.bitmapPath.empty()) {
    if (tile.failure == PlotTileFailure::kNone) tile.failure = PlotTileFailure::kNoName;
    return false;
  }
  // At most about twice the bitmap a side, whatever the magnification: the
  // coarse-level read goes below readRegion's coarsest magnification.
  LevelPixels decoded = readRegionAtLevel(image, tile.x, tile.y, tile.width, tile.height,
                                          plotDecodeMagnification(tile));
  if (!decoded.rgba || decoded.width <= 0 || decoded.height <= 0) {
    tile.failure = PlotTileFailure::kDecode;
    return false;
  }

  std::unique_ptr<std::uint8_t[]> pixels = std::move(decoded.rgba);
  std::int32_t bw = decoded.width, bh = decoded.height;
  if (tile.outWidth < bw && tile.outHeight < bh) {
    const std::size_t bytes = static_cast<std::size_t>(tile.outWidth) * static_cast<std::size_t>(tile.outHeight) * 4;
    std::unique_ptr<std::uint8_t[]> reduced(new (std::nothrow) std::uint8_t[bytes]);
    if (!reduced) {
      tile.failure = PlotTileFailure::kMemory;
      return false;
    }
    boxDownsample(pixels.get(), bw, bh, reduced.get(), tile.outWidth, tile.outHeight);
    pixels = std::move(reduced);
    bw = tile.outWidth;
    bh = tile.outHeight;
  }
  BmpWriteFailure failure = BmpWriteFailure::kNone;
  bool written = writeBmp24(tile.bitmapPath, pixels.get(), bw, bh, &failure);
  for (int retry = 1; !written && failure == BmpWriteFailure::kNameTaken && namer != nullptr && retry < kWriteTries;
       ++retry) {
    if (!namer->nameTile(tile)) break;
    written = writeBmp24(tile.bitmapPath, pixels.get(), bw, bh, &failure);
  }
  if (!written) {
    tile.failure = tile.bitmapPath.empty() ? PlotTileFailure::kNameTaken : tileFailure(failure);
    tile.bitmapPath.clear();  // not this tile's file: never to be deleted for it
    return false;
  }
  tile.failure = PlotTileFailure::kNone;

  // The decoded grid may start a little before the tile and end a little
  // after it; the bitmap shows exactly that grid's source pixels.
  const auto step = static_cast<std::int64_t>(std::llround(1.0 / decoded.mag));
  const std::int64_t right = std::min<std::int64_t>(decoded.sourceX + std::int64_t{decoded.width} * step, image.m_width);
  const std::int64_t bottom =
      std::min<std::int64_t>(decoded.sourceY + std::int64_t{decoded.height} * step, image.m_height);
  tile.x = static_cast<std::int32_t>(decoded.sourceX);
  tile.y = static_cast<std::int32_t>(decoded.sourceY);
  tile.width = static_cast<std::int32_t>(right - decoded.sourceX);
  tile.height = static_cast<std::int32_t>(bottom - decoded.sourceY);
  tile.outWidth = bw;
  tile.outHeight = bh;
  return true;
}

void plotTileWorker(PlotTileContext& context) noexcept {
  std::unique_ptr<MrSIDImage> own;
  if (!context.sourcePath.empty()) {
    try {
      auto opened = std::make_unique<MrSIDImage>();
      if (opened->open(context.sourcePath) && opened->m_width == context.imageWidth &&
          opened->m_height == context.imageHeight)
        own = std::move(opened);
    } catch (...) {
      // The file does not open again: this thread shares the caller's image.
    }
  }
  for (;;) {
    const std::uint64_t i = context.nextTile.fetch_add(1);
    if (i >= context.tiles.size()) return;
    PlotTile& tile = context.tiles[static_cast<std::size_t>(i)];
    try {
      if (own) {
        tile.done = renderPlotTile(*own, tile, &context.namer);
      } else {
        std::lock_guard<std::mutex> lock(context.sessionImage->m_mutex);
        tile.done = renderPlotTile(*context.sessionImage, tile, &context.namer);
      }
    } catch (const std::bad_alloc&) {
      // Nothing is written after a bitmap is complete, so no file of the
      // tile exists here; the name may be someone else's and is left alone.
      tile.done = false;
      tile.failure = PlotTileFailure::kMemory;
    } catch (...) {
      tile.done = false;
      tile.failure = PlotTileFailure::kDecode;
    }
    context.markFinished(static_cast<std::size_t>(i));
  }
}

void PlotTileContext::markFinished(std::size_t i) {
  {
    std::lock_guard<std::mutex> lock(finishedMutex);
    if (i < finished.size()) finished[i] = 1;
  }
  finishedSignal.notify_all();
}

void PlotTileContext::waitFinished(std::size_t i) {
  std::unique_lock<std::mutex> lock(finishedMutex);
  finishedSignal.wait(lock, [&] { return i >= finished.size() || finished[i] != 0; });
}
