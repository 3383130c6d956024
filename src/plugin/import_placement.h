// Where an imported .sid file lands in the drawing, and the names the import
// gives it. Pure computations: no host calls.
#pragma once

#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The georeference of an opened file, as MrSIDImage reports it: the
// geo-transform that takes pixel centres (column, row) to geo
// (originX + column * xRes + row * xRot, originY + column * yRot + row * yRes).
struct SidGeoreference {
  bool georeferenced = false;  // the file has a geo-transform of its own
  double originX = 0;          // geo X of the centre of the upper-left pixel
  double originY = 0;          // geo Y of the centre of the upper-left pixel
  double xRes = 1;             // geo X step of one column to the right
  double yRot = 0;             // geo Y step of one column to the right
  double xRot = 0;             // geo X step of one row down
  double yRes = -1;            // geo Y step of one row down; negative when north-up
};

// The placed image: the reported scales and rotation, the lower-left corner
// and the entity's vectors. The picture's parallelogram is origin, origin + u
// (along the first row's direction, the image's width) and origin + v (from
// the last row towards row 0, its height); for a georeferenced file its four
// corners are the outer corners of the file's corner pixels.
struct ImportPlacement {
  double sx = 1;           // drawing units per source pixel along a row (signed)
  double sy = 1;           // drawing units per source pixel down a column (signed; negative when north-up)
  double rotationDeg = 0;  // rotation of the rows in degrees
  double insertionX = 0;   // the corner the entity starts from (origin), drawing units
  double insertionY = 0;
  AcGePoint3d origin;      // the entity's origin: the outer corner of the first pixel of the last row, z = 0
  AcGeVector3d u;          // along the width: W columns
  AcGeVector3d v;          // along the height: H rows, from the last row to the first
};

// Places a W x H image from the caller's insertion point, scales and
// rotation, or from the file's georeference when `useGeoreference` and the
// file has one (its origin taken as the centre of the upper-left pixel; the
// caller's scales multiply the column and row steps, its rotation turns them
// about that centre). Rotated, mirrored (south-up) and sheared geo-transforms
// each give their own parallelogram. Empty when the result is no usable
// placement: a corner that is not finite, or a parallelogram without area.
std::optional<ImportPlacement> placeImport(const SidGeoreference& geo, std::int32_t width, std::int32_t height,
                                           const AcGePoint3d& insertionPoint, double scaleX, double scaleY,
                                           double rotationDeg, bool useGeoreference);

// The CRS name of a WKT: the quoted text after its first "[", or empty.
std::wstring crsNameOf(std::string_view wkt);

// The part of a path after its last separator ('/' or '\'); all of it without one.
std::wstring baseNameOf(const std::wstring& path);

// Longest definition name, in characters.
inline constexpr std::size_t kMaxDefinitionName = 255;

// "MrSID_<base name>" with every "." made "_", followed by "_<suffix>" when
// `suffix` > 1, cut in the base name so that it never exceeds kMaxDefinitionName.
std::wstring definitionNameFor(const std::wstring& baseName, int suffix = 1);
