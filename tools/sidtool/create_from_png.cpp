// create INPUT.png OUT.sid, where sidtool is built without GDAL (Windows):
// the PNG's pixels as 8-bit samples (grey, grey and alpha, RGB or RGBA; a
// 16-bit file is reduced to 8 bits), with the neutral placement, since a PNG
// holds no georeference.
#include "commands.h"
#include "sidfile/pyramid_writer.h"
#include "tool_error.h"
#include "wide_text.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace sidtool {

namespace {

using UniqueFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The PNG read whole, in its own sample layout.
struct PngPixels {
  png_image image{};
  std::vector<std::uint8_t> pixels;
};

}  // namespace

void createFromImage(const std::string& input, const std::string& output) {
  UniqueFile file(widetext::openFile(input, "rb"), std::fclose);
  if (!file) throw ToolError("cannot open " + input);
  PngPixels png;
  png.image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(&png.image, file.get()) == 0)
    throw ToolError(input + " is not a PNG image (this sidtool reads PNG input only): " + png.image.message);
  const bool colour = (png.image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // 8-bit samples as stored (no linear conversion, which would change the values).
  png.image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
  const std::uint16_t bands = static_cast<std::uint16_t>((colour ? 3 : 1) + (alpha ? 1 : 0));
  const std::size_t bytes = PNG_IMAGE_SIZE(png.image);
  try {
    png.pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    png_image_free(&png.image);
    throw ToolError(input + " is too large to read at once");
  }
  if (png_image_finish_read(&png.image, nullptr, png.pixels.data(), 0, nullptr) == 0)
    throw ToolError("cannot read " + input + ": " + png.image.message);

  sidfile::ImageSpec spec;
  spec.width = static_cast<std::int32_t>(png.image.width);
  spec.height = static_cast<std::int32_t>(png.image.height);
  spec.bands = bands;
  spec.dataType = LTI_DATATYPE_UINT8;

  std::string error;
  auto writer = sidfile::PyramidWriter::create(output, spec, &error);
  if (!writer) throw ToolError("cannot write " + output + ": " + error);
  if (!writer->addInterleavedRows(png.pixels.data(), spec.height, &error) || !writer->finish(&error))
    throw ToolError("cannot write " + output + ": " + error);
}

}  // namespace sidtool
