// Fuzzes the conversion of decoded band planes to RGBA with any band count,
// sample size, data type and dynamic range (NaN, infinite, equal and inverted
// bounds included), and compares every pixel with a plain, pixel-by-pixel
// statement of the rules, so that the fast paths (8-bit interleaving, strides,
// 16-bit scale tables, chunks) are checked as well as kept in bounds.
//
// Input: bands (1 byte), bytes per sample (1), data type (1), width (2),
// height (2), flags (1: bit 0 ranged, bit 1 sides up to 300 rather than 48),
// then a minimum and a maximum per band (8 bytes each, raw doubles) when
// ranged; the rest of the input, repeated, fills the planes, so that a short
// input still makes images large enough for the scale tables.
#include "image/mrsid_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Keeps each run quick: at most this many bytes of planes.
constexpr std::size_t kMaxPlaneBytes = 512 << 10;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  template <class T>
  T take() {
    T value{};
    std::uint8_t raw[sizeof(T)] = {};
    for (std::size_t k = 0; k < sizeof(T) && m_pos < m_size; ++k) raw[k] = m_data[m_pos++];
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
  const std::uint8_t* rest() const { return m_data + m_pos; }
  std::size_t restSize() const { return m_size - m_pos; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// Scales v from [min, max] to a byte, rounding half up; NaN gives 0.
std::uint8_t expectedByte(double v, double min, double max) {
  const double x = (v - min) * 255.0 / (max - min);
  if (std::isnan(x) || x <= 0) return 0;
  if (x >= 255) return 255;
  return static_cast<std::uint8_t>(std::floor(x + 0.5));
}

// The value of a sample under the scaled rules.
double expectedValue(const std::uint8_t* sample, unsigned bytes, int dataType, double min) {
  if (dataType == 7 && bytes >= 4) {
    float f;
    std::memcpy(&f, sample, 4);
    return std::isfinite(f) ? f : min;
  }
  if (dataType == 8 && bytes >= 8) {
    double d;
    std::memcpy(&d, sample, 8);
    return std::isfinite(d) ? d : min;
  }
  const unsigned n = bytes < 4 ? bytes : 4;
  std::uint64_t u = 0;
  for (unsigned k = 0; k < n; ++k) u |= static_cast<std::uint64_t>(sample[k]) << (8 * k);
  const bool isSigned = dataType == 2 || dataType == 4 || dataType == 6;
  if (isSigned && (u >> (8 * n - 1)) != 0) return static_cast<double>(static_cast<std::int64_t>(u) - (std::int64_t{1} << (8 * n)));
  return static_cast<double>(u);
}

std::array<std::uint8_t, 4> expectedPixel(const std::vector<std::vector<std::uint8_t>>& planes, unsigned S,
                                          int dataType, const double* min, const double* max, std::size_t i) {
  const unsigned B = static_cast<unsigned>(planes.size());
  if (B == 0) return {0, 0, 0, 0};
  auto band = [&](unsigned j) { return planes[j].data() + i * S; };
  if (S == 1 && B == 3) return {band(0)[0], band(1)[0], band(2)[0], 255};
  if (S == 1 && B == 4) return {band(0)[0], band(1)[0], band(2)[0], band(3)[0]};
  std::uint8_t c[4] = {};
  if (S == 1 || min == nullptr) {
    for (unsigned j = 0; j < B && j < 4; ++j) c[j] = band(j)[S - 1];
    if (B >= 3) return {c[0], c[1], c[2], B >= 4 ? c[3] : std::uint8_t{255}};
    if (B == 2 && S == 1) return {c[0], c[0], c[0], c[1]};
    return {c[0], c[0], c[0], 255};
  }
  for (unsigned j = 0; j < B && j < 4; ++j)
    c[j] = expectedByte(expectedValue(band(j), S, dataType, min[j]), min[j], max[j]);
  if (B == 1) return {c[0], c[0], c[0], 255};
  if (B == 2) return {c[0], c[0], c[0], c[1]};
  return {c[0], c[1], c[2], B >= 4 ? c[3] : std::uint8_t{255}};
}

void fillPlanes(std::vector<std::vector<std::uint8_t>>& planes, const std::uint8_t* fill, std::size_t fillSize) {
  std::vector<std::uint8_t> pattern(fill, fill + fillSize);
  if (pattern.empty())
    for (int k = 0; k < 251; ++k) pattern.push_back(static_cast<std::uint8_t>(k));
  std::size_t k = 0;
  for (auto& plane : planes)
    for (std::size_t at = 0; at < plane.size();) {
      const std::size_t n = std::min(plane.size() - at, pattern.size() - k);
      std::memcpy(plane.data() + at, pattern.data() + k, n);
      at += n;
      k = (k + n) % pattern.size();
    }
}

// The pixels checked: all of a small image; of a large one, the first and
// last few chunks' worth (where the conversion's chunks and tables begin and
// end) and a spread of pixels between, so that a check costs little more
// than the conversion.
bool checked(std::size_t i, std::size_t pixels) {
  constexpr std::size_t kEdge = 8192 + 64;
  return pixels <= 2 * kEdge || i < kEdge || i >= pixels - kEdge || i % 61 == 0;
}

// The checked pixels against the rules; aborts with the first that differs.
void checkPixels(const std::vector<std::vector<std::uint8_t>>& planes, unsigned bytes, int dataType, const double* lo,
                 const double* hi, std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < pixels; ++i) {
    if (!checked(i, pixels)) continue;
    const std::array<std::uint8_t, 4> want = expectedPixel(planes, bytes, dataType, lo, hi, i);
    if (std::memcmp(want.data(), rgba.data() + 4 * i, 4) != 0) {
      std::fprintf(stderr,
                   "band_conversion_fuzz: pixel %zu of %ux%u (bands %zu, bytes %u, type %d, %s) is %u,%u,%u,%u, "
                   "not %u,%u,%u,%u\n",
                   i, width, height, planes.size(), bytes, dataType, lo ? "ranged" : "unranged", rgba[4 * i],
                   rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3], want[0], want[1], want[2], want[3]);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const unsigned bands = in.take<std::uint8_t>() % 9;  // 0 to 8: the first four take part
  const unsigned bytes = 1 + in.take<std::uint8_t>() % 9;
  const int dataType = static_cast<int>(in.take<std::uint8_t>() % 12);  // every type code, and beyond
  std::uint32_t width = in.take<std::uint16_t>();
  std::uint32_t height = in.take<std::uint16_t>();
  const std::uint8_t flags = in.take<std::uint8_t>();
  const bool ranged = (flags & 1) != 0;
  // Most images small, so that runs are quick; large ones reach the 16-bit scale tables.
  const std::uint32_t sides = (flags & 2) != 0 ? 300 : 48;
  width = 1 + width % sides;
  height = 1 + height % sides;
  std::vector<double> min(bands), max(bands);
  if (ranged)
    for (unsigned j = 0; j < bands; ++j) {
      min[j] = in.take<double>();
      max[j] = in.take<double>();
    }
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (pixels * bytes * bands > kMaxPlaneBytes) return 0;

  // Exactly sized planes, so that a read past one is caught.
  std::vector<std::vector<std::uint8_t>> planes(bands, std::vector<std::uint8_t>(pixels * bytes));
  fillPlanes(planes, in.rest(), in.restSize());
  std::vector<const std::uint8_t*> pointers;
  for (const auto& plane : planes) pointers.push_back(plane.data());

  std::vector<std::uint8_t> rgba(pixels * 4, 0xCD);
  const double* lo = ranged && bands != 0 ? min.data() : nullptr;
  const double* hi = ranged && bands != 0 ? max.data() : nullptr;
  bandsToRgba(pointers.data(), static_cast<std::uint16_t>(bands), static_cast<std::uint8_t>(bytes), width, height,
              rgba.data(), dataType, lo, hi);
  checkPixels(planes, bytes, dataType, lo, hi, width, height, rgba);
  return 0;
}
