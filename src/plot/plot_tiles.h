// Plot tiles: one plot request decoded at plot resolution into temporary
// bitmaps, attached to the drawing as temporary raster images that lie
// exactly over the parts of the source image they show.
//
// A request is cut into tiles of about 4096 output pixels a side
// (plot_tiling.h); up to four threads decode them, each with a decoder of
// its own where the source file opens again, else sharing the caller's image
// under its m_mutex. Each tile is written as a new bitmap in the temporary
// folder; the main thread attaches the finished tiles, in tile order, while
// the threads go on decoding the next ones, and lists them in the plot
// state's temporaryPlotImages.
//
// Thread safety: renderPlotRequest and attachPlotTile run on the main thread
// (inside the document lock its caller holds); plotTileWorker and
// renderPlotTile run on the request's threads and touch only images, tiles
// and files. A tile passes from its thread to the main thread through the
// context's finished flags, under their mutex.
#pragma once

#include "plot/plot_tile_names.h"
#include "plot/plot_tiling.h"

#include "dbid.h"
#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class MrSIDImage;

// Threads that decode one request at most, the calling thread included.
inline constexpr int kMaxPlotThreads = 4;

// What the threads of one request share. The fields written by several
// threads are nextTile and the finished flags (under finishedMutex); each
// tile is taken, and written, by exactly one thread, and read by another only
// once its flag is set.
struct PlotTileContext {
  // Marks tile `i` as finished by its thread and wakes whoever waits for it.
  void markFinished(std::size_t i);
  // Blocks until tile `i` is finished; then its fields may be read.
  void waitFinished(std::size_t i);
  // Sizes the finished flags to the tiles; before any thread starts.
  void resetFinished() { finished.assign(tiles.size(), 0); }

  MrSIDImage* sessionImage = nullptr;   // the caller's image, read under its m_mutex
  std::wstring sourcePath;              // its file, for decoders of the threads' own; may be empty
  std::int32_t imageWidth = 0;          // the image's full-resolution width
  std::int32_t imageHeight = 0;         // the image's full-resolution height
  PlotTileNamer namer{{}, 0};            // names a tile anew when its bitmap's name turns out taken
  std::atomic<std::uint64_t> nextTile{0};  // the next tile to take
  std::vector<PlotTile> tiles;          // the request's tiles, in order
  std::mutex finishedMutex;             // guards `finished`
  std::condition_variable finishedSignal;  // a tile was finished
  std::vector<char> finished;           // per tile: its thread is through with it
};

// Renders the part `rect` of `image` at `magnification` and attaches every
// finished tile over the raster entity `entityId`, which shows the image on
// the parallelogram origin, origin + u, origin + v (u along the width, v up
// the height). `sourcePath` is the image's file, opened again by each thread
// that can (empty: every thread shares `image` under its m_mutex). At most
// min(maxThreads, kMaxPlotThreads, hardware threads, tiles) threads decode.
// Returns the number of temporary images attached. Tiles that could not be
// made leave the host's own image showing there, and one line on the
// command line names the image and the first reason. Main thread, inside a
// write lock of the entity's document; never throws.
int renderPlotRequest(MrSIDImage& image, const std::wstring& sourcePath, AcDbObjectId entityId,
                      const PlotSourceRect& rect, double magnification, const AcGePoint3d& origin,
                      const AcGeVector3d& u, const AcGeVector3d& v, int maxThreads = kMaxPlotThreads);

// The loop each thread of a request runs: takes tiles until none is left,
// marking each finished once rendered. Never throws; a tile whose rendering
// throws is not done.
void plotTileWorker(PlotTileContext& context) noexcept;

// Decodes `tile` from `image` at plotDecodeMagnification, reduces the
// surplus by area averaging and writes the bitmap; a bitmap name found taken
// when writing is replaced by `namer`'s next (when given) a few times. On
// success the tile's rectangle becomes the source pixels the bitmap truly
// covers (the decoded pixels' own grid) and its out size the bitmap's size.
// False, with no bitmap of it left and the reason in tile.failure, when it
// has no file name or the decode, the reduction's buffer or the write
// fails. The caller holds image.m_mutex if it shares the image. May throw
// std::bad_alloc.
bool renderPlotTile(MrSIDImage& image, PlotTile& tile, const PlotTileNamer* namer = nullptr);

// Attaches a done tile of an imageWidth x imageHeight image as a temporary
// image definition and raster image entity over `entityId`'s image, in its
// owner block, on its layer and with its brightness, contrast and fade, and
// appends it to the plot state's temporaryPlotImages; directly above the
// source in draw order, clipped to the part of the source's clip boundary
// that falls on it. A tile the boundary leaves nothing of is not attached,
// its bitmap deleted, and counts as made (true). False, with nothing
// of the tile left in the drawing, on any failure (the caller deletes the
// bitmap). Main thread, inside a write lock of the entity's document.
bool attachPlotTile(const PlotTile& tile, std::int32_t imageWidth, std::int32_t imageHeight, AcDbObjectId entityId,
                    const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v);
