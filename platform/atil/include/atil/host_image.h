// The host's own copy of an image file's pixels, as its image loading makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace atil_host {

// How the host keeps pixels: the layouts the row iterators deliver.
enum class PixelModel {
  kGrey8,   // one grey byte a pixel
  kRgba32,  // four bytes a pixel: R, G, B, A
};

// Thread-safety: a plain record; one object is not written by two threads at once.
struct HostImage {
  std::int32_t width = 0;                   // pixels in a row
  std::int32_t height = 0;                  // rows
  PixelModel model = PixelModel::kRgba32;   // the layout of `pixels`
  std::unique_ptr<std::uint8_t[]> pixels;   // rows top first, no padding; null when empty
  std::wstring path;                        // the file that was read
  std::string formatName;                   // the format name of the codec that read it

  std::size_t bytesPerPixel() const { return model == PixelModel::kGrey8 ? 1 : 4; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * bytesPerPixel(); }
  std::size_t byteCount() const { return rowBytes() * static_cast<std::size_t>(height); }
  const std::uint8_t* row(std::int32_t y) const { return pixels.get() + rowBytes() * static_cast<std::size_t>(y); }
  bool empty() const { return pixels == nullptr; }
};

}  // namespace atil_host
