// info FILE: what the decoder reports of a .sid file, plus the layout from its header.
#include "commands.h"

#include "decoder_image.h"
#include "image/neutral_placement.h"
#include "sidformat/image_limits.h"
#include "sidformat/pyramid_layout.h"
#include "sidformat/sample_types.h"
#include "sidformat/sid_header.h"
#include "tool_error.h"
#include "wide_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace sidtool {

namespace {

// The header as the file holds it; the decoder has already validated the file.
sidformat::Header readHeader(const std::string& path) {
  // The header is read in two passes: the fixed-size prefix tells how long the whole header is,
  // then exactly that many bytes are read and parsed.
  std::ifstream in(widetext::fileSystemPathFromUtf8(path), std::ios::binary);
  std::vector<std::uint8_t> prefix(sidformat::kFixedHeaderBytes);
  in.read(reinterpret_cast<char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<std::uint64_t>(in.tellg());
  std::uint32_t headerSize = 0;
  sidformat::Header header;
  if (sidformat::checkHeaderPrefix(prefix.data(), prefix.size(), fileSize, &headerSize) != sidformat::kOk) {
    throw ToolError("cannot read the header of " + path);
  }
  std::vector<std::uint8_t> bytes(headerSize);
  // Back to the start of the file, because the second read takes the header whole, including the
  // prefix bytes already seen.
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read leaves the stream in a failed state, and testing that first keeps a partly filled
  // buffer away from parseHeader.
  if (!in || sidformat::parseHeader(bytes.data(), bytes.size(), &header) != sidformat::kOk) {
    throw ToolError("cannot read the header of " + path);
  }
  return header;
}

}  // namespace

// Combines two sources: the reader gives size, bands, sample type, georeference and dynamic range,
// while the header gives the kind, the pattern and the figures for the pyramid. The reader, header
// and layout are all built before the first line is printed, so a file refused there leaves no
// partial report on stdout.
void info(const std::string& path) {
  const ReaderPtr reader = openWithDecoder(path);
  const sidformat::Header header = readHeader(path);
  const sidformat::PyramidLayout layout(header.width, header.height, header.tileSize);

  std::printf("File:          %s\n", path.c_str());
  if (header.kind == sidformat::Kind::Stored) {
    std::printf("Kind:          stored, %u x %u tiles, %llu tiles in all\n", header.tileSize, header.tileSize,
                static_cast<unsigned long long>(layout.tileCount()));
  } else {
    std::printf("Kind:          procedural, pattern \"%s\"\n", header.pattern.c_str());
  }
  std::printf("Size:          %d x %d\n", reader->getWidth(), reader->getHeight());
  std::printf("Bands:         %u\n", static_cast<unsigned>(reader->getNumBands()));
  std::printf("Sample type:   %s, %u byte(s) per sample\n", sidformat::sampleTypeName(reader->getDataType()),
              static_cast<unsigned>(LizardTech::LTIUtils::getNumBytes(reader->getDataType())));

  const LizardTech::LTIGeoCoord& g = reader->getGeoCoord();
  // The plug-in's own rule: what it will do with the file.
  const bool neutral = isNeutralPlacement(g.getX(), g.getY(), g.getXRes(), g.getYRes(), g.getXRot(), g.getYRot(),
                                          reader->getHeight());
  // This only labels the placement; the coordinates below are printed in either case.
  std::printf("Georeference:  %s\n", neutral ? "none (neutral placement)" : "yes");
  std::printf("  Upper-left pixel centre: (%.15g, %.15g)\n", g.getX(), g.getY());
  // GDAL's origin is the corner of the upper-left pixel, half a step back along both axes.
  const double cornerX = g.getX() - 0.5 * g.getXRes() - 0.5 * g.getXRot();
  // With the centre at (100, 200), a pixel size of (2, -2) and no rotation, the corner comes out
  // at (99, 201).
  const double cornerY = g.getY() - 0.5 * g.getYRot() - 0.5 * g.getYRes();
  std::printf("  Origin (corner, as gdalinfo): (%.15g, %.15g)\n", cornerX, cornerY);
  std::printf("  Pixel size:  (%.15g, %.15g)\n", g.getXRes(), g.getYRes());
  std::printf("  Rotation:    (%.15g, %.15g)\n", g.getXRot(), g.getYRot());
  // GDAL's order: the origin and the steps per column and per row for x, then the same three for
  // y. XRot is therefore the change of x per row, and YRot the change of y per column.
  std::printf("  GeoTransform: %.15g, %.15g, %.15g, %.15g, %.15g, %.15g\n", cornerX, g.getXRes(), g.getXRot(),
              cornerY, g.getYRot(), g.getYRes());
  std::printf("WKT:           %s\n", g.getWKT() != nullptr ? g.getWKT() : "none");

  const LizardTech::LTIPixel& lo = reader->getMinDynamicRange();
  const LizardTech::LTIPixel& hi = reader->getMaxDynamicRange();
  if (lo.getNumBands() == 0 || hi.getNumBands() == 0) {
    std::printf("Dynamic range: none\n");
  } else {
    std::printf("Dynamic range:\n");
    // The smaller band count bounds the loop, so the index stays valid for both pixels. Bands are
    // indexed from 0 but printed from 1.
    for (std::uint16_t b = 0; b < std::min(lo.getNumBands(), hi.getNumBands()); ++b) {
      std::printf("  Band %u: %.15g .. %.15g\n", static_cast<unsigned>(b + 1), lo.getSample(b).getValueAsDouble(),
                  hi.getSample(b).getValueAsDouble());
    }
  }
  std::printf("Levels:        %d\n", layout.levelCount());
  for (int k = 0; k < layout.levelCount(); ++k) {
    const auto& level = layout.level(k);
    // Level k is shown at magnification 1/2^k: level 0 is 1/1 and level 3 is 1/8.
    std::printf("  Level %d: %d x %d (magnification 1/%lld), %d x %d tiles\n", k, level.width, level.height,
                1LL << k, level.tilesAcross, level.tilesDown);
  }
}

}  // namespace sidtool
