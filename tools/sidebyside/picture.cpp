/*
 * Keeps pictures as packed RGB bytes between PNG files and cuts or overlays rectangles of them.
 * Reading and writing go through libpng's simplified API, and both throw with libpng's message on
 * failure. crop and paste clip first, then copy row by row through at(), which checks no bounds,
 * so the clipping is what keeps each copy inside the buffers.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sidebyside {

namespace {

// libpng's simplified reader and writer keep their state in a png_image,
// released here on every path.
struct ImageHolder {
  png_image image;
  ImageHolder() {
    // Zeroing leaves the opaque pointer null, so png_image_free has nothing to release when no
    // read or write was begun.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~ImageHolder() { png_image_free(&image); }
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;
};

bool allGrey(const Picture& picture) {
  for (size_t i = 0; i < picture.pixels.size(); i += 3) {
    if (picture.pixels[i] != picture.pixels[i + 1] || picture.pixels[i] != picture.pixels[i + 2]) return false;
  }
  return true;
}

}  // namespace

Picture readPng(const std::string& path) {
  ImageHolder holder;
  png_image& image = holder.image;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  }
  // The check comes before the buffer is sized, so an oversized header costs no allocation, and it
  // keeps both casts to int in range.
  if (image.width > 100000 || image.height > 100000) throw std::runtime_error(path + " is too large to place");
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  const png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr)) {
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  }
  return picture;
}

void writePng(const Picture& picture, const std::string& path) {
  ImageHolder holder;
  png_image& image = holder.image;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  bool ok = false;
  if (allGrey(picture)) {
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(picture.pixels.size() / 3);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = picture.pixels[3 * i];
    ok = png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
  } else {
    image.format = PNG_FORMAT_RGB;
    ok = png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
  }
  if (!ok) {
    const std::string message = image.message;
    std::remove(path.c_str());
    throw std::runtime_error("cannot write " + path + ": " + message);
  }
}

Picture crop(const Picture& picture, int x, int y, int w, int h) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The sum is taken in 64 bits because x + w can exceed int. With x = -10, w = 30 and a picture
  // 100 wide, x0 is 0 and x1 is 20, so the part is 20 wide.
  const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, picture.width));
  const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, picture.height));
  if (x1 <= x0 || y1 <= y0) throw std::runtime_error("the crop rectangle lies outside the picture");
  Picture part(x1 - x0, y1 - y0, 0);
  for (int row = y0; row < y1; ++row) {
    std::memcpy(part.at(0, row - y0), picture.at(x0, row), static_cast<size_t>(part.width) * 3);
  }
  return part;
}

void paste(const Picture& source, int x, int y, Picture* target) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + source.width, target->width), y1 = std::min(y + source.height, target->height);
  // A negative width would turn into a huge size_t in memcpy; an empty row range needs no test,
  // since the loop then does not run.
  if (x1 <= x0) return;
  for (int row = y0; row < y1; ++row) {
    // With x = -5 the copy starts at source column 5 and target column 0.
    std::memcpy(target->at(x0, row), source.at(x0 - x, row - y), static_cast<size_t>(x1 - x0) * 3);
  }
}

}  // namespace sidebyside
