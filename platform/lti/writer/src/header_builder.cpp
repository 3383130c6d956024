/*
 * Validates an image description and translates it into a header. The header is built in a local
 * copy and handed over only after the last check, so a failed call leaves the caller's header as
 * it was. Every refusal returns through fail, which supplies both the message and the false
 * result.
 */
#include "header_builder.h"

#include "sidformat/image_limits.h"
#include "sidformat/patterns.h"
#include "sidformat/pyramid_layout.h"

namespace sidfile {

bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

bool headerFromSpec(const ImageSpec& spec, sidformat::Kind kind, const std::string& pattern,
                    sidformat::Header* header, std::string* error) {
  using namespace sidformat;
  switch (checkImageShape(spec.width, spec.height, spec.bands, spec.dataType)) {
    case kOk: break;
    case kStsBadDimensions:
      return fail(error, "image size " + std::to_string(spec.width) + " x " + std::to_string(spec.height) +
                             " is outside 1.." + std::to_string(kMaxSide));
    case kStsBadBandCount:
      return fail(error, "band count " + std::to_string(spec.bands) + " is outside 1.." + std::to_string(kMaxBands));
    default: return fail(error, "unknown sample type code " + std::to_string(static_cast<int>(spec.dataType)));
  }
  // Two empty lists mean no range. Otherwise 3 bands need exactly 3 minimums and 3 maximums.
  if (spec.rangeMin.size() != spec.rangeMax.size() || (!spec.rangeMin.empty() && spec.rangeMin.size() != spec.bands)) {
    return fail(error, "the dynamic range needs one minimum and one maximum per band");
  }
  if (spec.wkt.size() > kMaxWktBytes || spec.wkt.find('\0') != std::string::npos) {
    return fail(error, "the WKT is longer than " + std::to_string(kMaxWktBytes) + " bytes or holds a NUL byte");
  }
  if (kind == Kind::Procedural && !patternFromName(pattern)) {
    return fail(error, "unknown pattern \"" + pattern + "\" (gradient, checker, rings or noise)");
  }

  Header h;
  h.kind = kind;
  h.width = spec.width;
  h.height = spec.height;
  h.bands = spec.bands;
  h.dataType = static_cast<std::uint16_t>(spec.dataType);
  h.tileSize = kDefaultTileSize;
  h.levelCount = static_cast<std::uint32_t>(levelCountFor(spec.width, spec.height));
  // The neutral placement puts the last row at y = 0: with a height of 100, the first row is at y
  // = 99 and each row steps down by 1.
  const GeoTransform geo = spec.geo.value_or(GeoTransform{0, static_cast<double>(spec.height) - 1, 1, -1, 0, 0});
  h.geo = GeoFields{geo.x, geo.y, geo.xRes, geo.yRes, geo.xRot, geo.yRot};
  h.wkt = spec.wkt;
  h.hasRange = !spec.rangeMin.empty();
  h.rangeMin = spec.rangeMin;
  h.rangeMax = spec.rangeMax;
  if (kind == Kind::Procedural) {
    h.pattern = pattern;
  } else {
    h.tileCount = PyramidLayout(h.width, h.height, h.tileSize).tileCount();
  }
  // Tested last because it needs the tile size and sample type already set in `h`.
  if (!tileSizeAllowed(h.tileSize, h.bands, h.dataType)) {
    return fail(error, "a tile of this many bands and this sample type exceeds the format's tile limit");
  }
  *header = std::move(h);
  return true;
}

}  // namespace sidfile
