// Where an imported .sid file lands in the drawing, and the names the import
// gives it. Pure computations: no host calls.
#pragma once

#include "arx/ge.h"

#include <cstdint>
#include <string>
#include <string_view>

// The georeference of an opened file, as MrSIDImage reports it.
struct SidGeoreference {
  bool georeferenced = false;  // the file has a geo-transform of its own
  double originX = 0;          // geo X of the centre of the upper-left pixel
  double originY = 0;          // geo Y of the centre of the upper-left pixel
  double pixelSizeX = 1;       // ground length of one step along a row
  double pixelSizeY = 1;       // ground length of one step down a column; negative when north-up
  double rotationDeg = 0;      // rotation of the pixel grid
};

// The placed image: scales, rotation, lower-left corner and the entity's vectors.
struct ImportPlacement {
  double sx = 1;           // drawing units per source pixel along a row (signed)
  double sy = 1;           // drawing units per source pixel down a column (signed)
  double rotationDeg = 0;  // rotation in degrees
  double insertionX = 0;   // lower-left corner, drawing units
  double insertionY = 0;
  AcGePoint3d origin;      // the entity's origin: the lower-left corner at z = 0
  AcGeVector3d u;          // along the width: W x sx, rotated
  AcGeVector3d v;          // up the height: H x |sy|, rotated
};

// Places a W x H image from the caller's insertion point, scales and
// rotation, or from the file's georeference when `useGeoreference` and the
// file has one (its origin taken as the centre of the upper-left pixel).
ImportPlacement placeImport(const SidGeoreference& geo, std::int32_t width, std::int32_t height,
                            const AcGePoint3d& insertionPoint, double scaleX, double scaleY, double rotationDeg,
                            bool useGeoreference);

// The CRS name of a WKT: the quoted text after its first "[", or empty.
std::wstring crsNameOf(std::string_view wkt);

// The part of a path after its last separator ('/' or '\'); all of it without one.
std::wstring baseNameOf(const std::wstring& path);

// Longest definition name, in characters.
inline constexpr std::size_t kMaxDefinitionName = 255;

// "MrSID_<base name>" with every "." made "_", followed by "_<suffix>" when
// `suffix` > 1, cut in the base name so that it never exceeds kMaxDefinitionName.
std::wstring definitionNameFor(const std::wstring& baseName, int suffix = 1);
