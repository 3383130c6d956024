// A picture being rendered: opaque R, G, B pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// An opaque colour. Thread-safety: a plain value.
struct Rgb {
  std::uint8_t r = 0;  // red
  std::uint8_t g = 0;  // green
  std::uint8_t b = 0;  // blue
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A rectangle of whole pixels: columns x .. x + width - 1, rows y .. y + height - 1.
// Thread-safety: a plain value.
struct PixelRect {
  int x = 0;       // first column
  int y = 0;       // first row, counted from the top
  int width = 0;   // columns
  int height = 0;  // rows
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The part of `a` inside `b`; empty when they do not meet.
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// Thread-safety: a plain value; one object is not written by two threads at once.
class Canvas {
 public:
  Canvas(int width, int height, Rgb background);
  int width() const { return m_width; }
  int height() const { return m_height; }
  PixelRect bounds() const { return {0, 0, m_width, m_height}; }
  Rgb at(int x, int y) const;
  void set(int x, int y, Rgb colour);
  // Fills the part of `rect` on the canvas.
  void fill(const PixelRect& rect, Rgb colour);
  // Row `y`: width * 3 bytes R, G, B.
  std::uint8_t* row(int y) { return m_bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) * 3; }
  const std::uint8_t* row(int y) const {
    return m_bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) * 3;
  }

 private:
  int m_width;                      // pixels in a row
  int m_height;                     // rows
  std::vector<std::uint8_t> m_bytes;  // width * height * 3 bytes
};

}  // namespace render
