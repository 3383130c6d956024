/*
 * Writes image files in three ways: from interleaved pixels the caller holds, as a header that
 * only names a pattern, or as pixels rendered from a pattern. Both routes that store pixels go
 * through PyramidWriter, which is created, fed rows and then finished; the header-only route
 * writes its bytes to the output file directly. Failures return false, with the message passed
 * through the error argument.
 */
#include "sidfile/sid_writer.h"

#include "sidfile/pyramid_writer.h"
#include "header_builder.h"
#include "output_file.h"

#include "sidformat/image_limits.h"
#include "sidformat/patterns.h"
#include "sidformat/sample_types.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace sidfile {

namespace {

// The image description, given the pattern's own range when it has none and samples are wider than a byte.
ImageSpec withPatternRange(const ImageSpec& spec) {
  ImageSpec out = spec;
  // A caller who sets either bound keeps the spec as it is; otherwise each band gets the same
  // pair.
  if (spec.rangeMin.empty() && spec.rangeMax.empty() && sidformat::bytesPerSample(spec.dataType) > 1) {
    const sidformat::ValueRange range = sidformat::patternValueRange(spec.dataType);
    out.rangeMin.assign(spec.bands, range.min);
    out.rangeMax.assign(spec.bands, range.max);
  }
  return out;
}

}  // namespace

bool writeStored(const std::string& path, const ImageSpec& spec, const void* pixels, std::string* error) {
  if (pixels == nullptr) return fail(error, "no pixels given");
  auto writer = PyramidWriter::create(path, spec, error);
  // The && chain stops at the first failure, so finish runs only once the rows have been accepted.
  return writer && writer->addInterleavedRows(pixels, spec.height, error) && writer->finish(error);
}

bool writeProcedural(const std::string& path, const ImageSpec& spec, const std::string& pattern, std::string* error) {
  sidformat::Header header;
  if (!headerFromSpec(withPatternRange(spec), sidformat::Kind::Procedural, pattern, &header, error)) return false;
  const auto bytes = sidformat::serializeHeader(header);

  const int fd = createOutputFile(path);
  if (fd < 0) return fail(error, "cannot create " + path + ": " + std::strerror(errno));
  const bool written = writeAt(fd, bytes.data(), bytes.size(), 0);
  // Saved because closing may overwrite errno before the message is built.
  const int savedErrno = errno;
  // The close comes first in the test so that the descriptor is released even after a failed
  // write.
  if (closeOutputFile(fd) != 0 || !written) {
    removeOutputFile(path);
    return fail(error, "cannot write " + path + ": " + std::strerror(!written ? savedErrno : errno));
  }
  return true;
}

bool writeStoredPattern(const std::string& path, const ImageSpec& spec, const std::string& pattern,
                        std::string* error) {
  const auto which = sidformat::patternFromName(pattern);
  // Checked before the writer is created, so an unknown name never reaches the output path.
  if (!which) return fail(error, "unknown pattern \"" + pattern + "\" (gradient, checker, rings or noise)");
  auto writer = PyramidWriter::create(path, withPatternRange(spec), error);
  if (!writer) return false;

  // One tile row at a time, rendered band after band.
  const std::int32_t stripRows = static_cast<std::int32_t>(sidformat::kDefaultTileSize);
  const size_t planeBytes =
      static_cast<size_t>(spec.width) * static_cast<size_t>(stripRows) * sidformat::bytesPerSample(spec.dataType);
  std::vector<std::uint8_t> strip(planeBytes * spec.bands);
  std::vector<const void*> planes(spec.bands);
  for (std::int32_t y = 0; y < spec.height; y += stripRows) {
    const std::int32_t rows = std::min(stripRows, spec.height - y);
    const sidformat::PatternRequest request{*which, spec.width, spec.height, spec.bands, spec.dataType, 0,
                                            0,      y,          spec.width,  rows};
    sidformat::renderPattern(request, strip.data());
    // Planes are packed by the rows actually rendered, so a short last strip moves the band
    // starts. With 100 one-byte columns and 256-row strips, a 44-row remainder puts band 1 at byte
    // 4400, not 25600.
    const size_t renderedPlane = planeBytes / static_cast<size_t>(stripRows) * static_cast<size_t>(rows);
    for (size_t b = 0; b < spec.bands; ++b) planes[b] = strip.data() + b * renderedPlane;
    if (!writer->addPlanarRows(planes.data(), rows, error)) return false;
  }
  return writer->finish(error);
}

}  // namespace sidfile
