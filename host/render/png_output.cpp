/*
 * Hands the canvas to libpng's simplified API as one block of tightly packed RGB rows.
 */
#include "png_output.h"

#include <png.h>

#include <cstring>

namespace render {

bool writePng(const std::string& path, const Canvas& canvas) {
  if (canvas.width() <= 0 || canvas.height() <= 0) return false;
  png_image image;
  // libpng expects a zeroed structure with the version set before the write.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(canvas.width());
  image.height = static_cast<png_uint_32>(canvas.height());
  image.format = PNG_FORMAT_RGB;
  // The stride, width * 3, requires rows to follow row(0) without padding.
  int ok = png_image_write_to_file(&image, path.c_str(), 0, canvas.row(0), canvas.width() * 3, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace render
