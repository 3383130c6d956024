// OrvelleCore::CacheKey: one decode request, and the key of the tile it makes.
//
// Thread safety: a plain value, copied freely between threads.
#pragma once

#include <cstdint>

namespace OrvelleCore {

// A magnification and a rectangle of full-resolution source pixels. The same
// rectangle at two magnifications is two keys.
struct CacheKey {
  double mag = 1.0;       // decode magnification in (0, 1]; 1 = full resolution
  std::int32_t x = 0;     // leftmost source column, full-resolution pixels
  std::int32_t y = 0;     // topmost source row, full-resolution pixels (row 0 at the top)
  std::int32_t width = 0;   // full-resolution source columns covered
  std::int32_t height = 0;  // full-resolution source rows covered
};

// Field by field in declaration order; the first field that differs decides.
// Magnifications are never NaN (the renderer makes powers of two).
inline bool operator<(const CacheKey& a, const CacheKey& b) {
  if (a.mag != b.mag) return a.mag < b.mag;
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  if (a.width != b.width) return a.width < b.width;
  return a.height < b.height;
}

inline bool operator==(const CacheKey& a, const CacheKey& b) {
  return a.mag == b.mag && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace OrvelleCore
