// Coarse-level reading: a source rectangle decoded at any power-of-two
// magnification, however coarse.
//
// readRegion stops at 1/32, which on an image of 400000 pixels a side still
// decodes 12500 pixels a side. This read goes on down the pyramid: it decodes
// at the wanted magnification where the decoder keeps a level that coarse,
// and otherwise at the decoder's coarsest level, reduced here by area
// averaging. Deep-zoom tiles, the codec's overview frames and plot tiles all
// read through it, so none decodes more than about twice what it shows.
//
// Like the reads of MrSIDImage, it does not lock: callers that share the
// image hold its m_mutex around the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class MrSIDImage;

// Decoded pixels and where they lie in the image.
struct LevelPixels {
  std::unique_ptr<std::uint8_t[]> rgba;  // width x height RGBA pixels, rows top down; null on failure
  std::int32_t width = 0;                // decoded columns
  std::int32_t height = 0;               // decoded rows
  double mag = 0;                        // magnification of the decoded pixels: one covers 1 / mag source pixels
  std::int64_t sourceX = 0;              // full-resolution column of the first decoded column's left edge
  std::int64_t sourceY = 0;              // full-resolution row of the first decoded row's top edge
};

// The power of two in (0, 1] that serves `mag`: the largest not above it, so
// that pixels are never decoded finer than asked; 1 for a NaN or a value
// above 1, and at most 2^-60 deep.
double powerOfTwoAtOrBelow(double mag);

// Decodes the full-resolution rectangle (col, row, width, height), clipped
// to the image, at `mag` rounded by powerOfTwoAtOrBelow. The decoded grid is
// the pyramid's own: the rectangle is widened to whole decoded pixels, so
// the result covers from (sourceX, sourceY) ceil'd extents that may reach a
// little past the asked rectangle (never past the image). Silent: a
// rectangle missing the image, a closed image, a failed allocation or decode
// give null pixels. Never throws.
LevelPixels readRegionAtLevel(MrSIDImage& image, std::int64_t col, std::int64_t row, std::int64_t width,
                              std::int64_t height, double mag);

// Rows of a caller's RGBA picture that a read fills: width x height pixels,
// each row `rowBytes` after the one above.
struct RgbaRows {
  std::uint8_t* rgba = nullptr;  // the first row's first pixel
  std::size_t rowBytes = 0;      // from one row to the next; at least width x 4
  std::int32_t width = 0;        // pixels a row
  std::int32_t height = 0;       // rows
};

// readRegionAtLevel into `into`, which must be of the read's size: the
// pixels of a level the decoder keeps are converted straight into its rows.
// False where readRegionAtLevel gives null pixels, and where `into` is not of
// that size; the rows are then left in any state. Never throws.
bool readRegionAtLevelInto(MrSIDImage& image, std::int64_t col, std::int64_t row, std::int64_t width,
                           std::int64_t height, double mag, const RgbaRows& into);
