// How a plot request is cut into tiles, and at what magnification each tile
// is decoded. Pure computations; no host calls.
//
// Thread safety: free functions on values; PlotTile is a plain record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A rectangle of full-resolution source pixels, row 0 at the top.
struct PlotSourceRect {
  std::int32_t x = 0;       // first column
  std::int32_t y = 0;       // first row
  std::int32_t width = 0;   // columns
  std::int32_t height = 0;  // rows
};

// Why a tile of a plot request was not made.
enum class PlotTileFailure {
  kNone,       // made (or not tried yet)
  kNoName,     // no temporary folder, or no bitmap name that fits a path
  kNameTaken,  // every bitmap name tried was taken by files left there
  kDecode,     // the decoder gave no pixels
  kMemory,     // not enough memory for its pixels
  kWrite,      // its bitmap could not be written (a full disk, an unwritable folder)
  kAttach,     // the drawing did not take its bitmap as an image
};

// One tile of a plot request.
struct PlotTile {
  std::int32_t x = 0;          // top-left source column (full resolution)
  std::int32_t y = 0;          // top-left source row, row 0 at the top
  std::int32_t width = 0;      // source columns covered, overlap included
  std::int32_t height = 0;     // source rows covered, overlap included
  std::int32_t outWidth = 1;   // target bitmap width in pixels, >= 1
  std::int32_t outHeight = 1;  // target bitmap height in pixels, >= 1
  double magnification = 1;    // output pixels per source pixel the tile was cut for, in (0, 1]
  std::int32_t index = 0;      // the tile's number, in its file and definition names
  std::wstring bitmapPath;     // full path of its bitmap; empty when it has no file name
  bool done = false;           // the bitmap was written
  PlotTileFailure failure = PlotTileFailure::kNone;  // why it was not made, once tried
};

// Tile step and overlap in source pixels for a magnification: 4096 / e and
// 4 / e output pixels' worth (e = min(magnification, 1)), computed in 64 bits
// and kept within [1, 2^31] so that no tiny magnification overflows them.
struct PlotTileStep {
  std::int64_t step = 1;     // source pixels from one tile's start to the next
  std::int64_t overlap = 1;  // source pixels a tile reaches into its neighbour
};
PlotTileStep plotTileStep(double magnification);

// The tiles of `rect` at `magnification` on an image of imageWidth x
// imageHeight, row by row from the top, left to right, without names. The
// rectangle is first clipped to the image, so every tile lies inside it and
// its offsets fit 32 bits. Empty for an empty rectangle, a magnification
// that is not > 0, or an empty image. May throw std::bad_alloc.
std::vector<PlotTile> planPlotTiles(const PlotSourceRect& rect, double magnification, std::int32_t imageWidth,
                                    std::int32_t imageHeight);

// The power of two in (0, 1] a tile is decoded at: the smallest not below
// its magnification (a value less than 1e-6 above a power of two in the
// exponent counts as that power), so the decode has at least the bitmap's
// pixels and less than twice them a side. Taken from the magnification
// itself rather than from the rounded-up bitmap size, which would double the
// decode of a magnification that is a power of two whenever the rounding
// nudges it above.
double plotDecodeMagnification(const PlotTile& tile);

// "<folder>MrSIDPlot_<processId>_<index>.bmp" when it fits a path of
// MAX_PATH characters (NUL included); empty when it does not, for a name
// cut short could be another tile's.
std::wstring plotTileFileName(const std::wstring& folder, unsigned long processId, std::int32_t index);
