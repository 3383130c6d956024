// An RGB picture in memory, read from and written to PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sidebyside {

// 8-bit RGB, rows top first, packed.
struct Picture {
  int width = 0;                     // pixels across
  int height = 0;                    // pixels down
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

  Picture() = default;
  Picture(int w, int h, std::uint8_t grey)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, grey) {}
  std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3; }
  const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }
};

// Any PNG, converted to RGB (alpha composed over white). Throws std::runtime_error.
Picture readPng(const std::string& path);
// Written as grey when every pixel is grey, else as RGB; nothing is left at
// `path` when writing fails. Throws std::runtime_error.
void writePng(const Picture& picture, const std::string& path);

// The part of `picture` inside (x, y, w, h), clipped to it. Throws std::runtime_error
// when nothing of the rectangle lies in the picture.
Picture crop(const Picture& picture, int x, int y, int w, int h);
// `source` copied into `target` with its upper-left corner at (x, y), clipped to the target.
void paste(const Picture& source, int x, int y, Picture* target);

}  // namespace sidebyside
