// Band planes to RGBA. At most the first four bands take part. The first rule
// that applies chooses the pixel:
//   8-bit RGB and RGBA copy their bands (ranges ignored);
//   unscaled (8-bit with other band counts, or no range): the most significant
//     byte of each sample, grey for one or two bands, alpha from band 1 only
//     for 8-bit two-band images;
//   scaled: (v - min) * 255 / (max - min), clamped to [0, 255], rounded half
//     up; float samples (types 7, 8) that are NaN or infinite count as the
//     band's minimum; integer samples come from their first four bytes, sign
//     extended for the signed types (their range is signed too).
#include "image/mrsid_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kSint8Type = 2;
constexpr int kSint16Type = 4;
constexpr int kSint32Type = 6;
constexpr int kFloat32Type = 7;
constexpr int kFloat64Type = 8;
// Above this many pixels a 16-bit band is scaled through a table of every sample value.
constexpr std::uint64_t kTableThreshold = 65536;

inline std::uint8_t scaleToByte(double v, double min, double max) {
  double x = (v - min) * 255.0 / (max - min);
  x = x > 0 ? x : 0.0;  // also maps NaN to 0
  x = x < 255.0 ? x : 255.0;
  return static_cast<std::uint8_t>(x + 0.5);
}

bool isSignedType(int dataType) {
  return dataType == kSint8Type || dataType == kSint16Type || dataType == kSint32Type;
}

// The two's-complement value of the low `bytes` bytes (1 to 4) of v.
std::int32_t signExtend(std::uint32_t v, unsigned bytes) {
  const unsigned unused = 32 - 8 * bytes;
  return static_cast<std::int32_t>(v << unused) >> unused;
}

// Reads sample i of a plane as a double by the scaled rules.
class SampleReader {
 public:
  SampleReader(const std::uint8_t* plane, std::uint8_t bytes, int dataType, double min)
      : m_plane(plane), m_bytes(bytes), m_min(min),
        m_kind(dataType == kFloat32Type && bytes >= 4   ? Kind::Float32
               : dataType == kFloat64Type && bytes >= 8 ? Kind::Float64
               : isSignedType(dataType)                 ? Kind::Signed
                                                        : Kind::Unsigned) {}

  double operator()(std::uint64_t i) const {
    const std::uint8_t* p = m_plane + i * m_bytes;
    switch (m_kind) {
      case Kind::Float32: {
        float f;
        std::memcpy(&f, p, sizeof f);
        return std::isfinite(f) ? static_cast<double>(f) : m_min;
      }
      case Kind::Float64: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return std::isfinite(d) ? d : m_min;
      }
      case Kind::Signed:
      case Kind::Unsigned:
        break;
    }
    const unsigned n = std::min<unsigned>(m_bytes, 4);
    std::uint32_t v = 0;
    for (unsigned k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
    if (m_kind == Kind::Signed) return static_cast<double>(signExtend(v, n));
    return static_cast<double>(v);
  }

 private:
  enum class Kind { Float32, Float64, Signed, Unsigned };
  const std::uint8_t* m_plane;  // band plane, samples of m_bytes bytes
  std::uint8_t m_bytes;         // bytes per sample
  double m_min;                 // stands in for non-finite float samples
  Kind m_kind;                  // how a sample is read
};

bool isFloatSample(int dataType, std::uint8_t bytes) {
  return (dataType == kFloat32Type && bytes >= 4) || (dataType == kFloat64Type && bytes >= 8);
}

// Every 16-bit sample value scaled once, indexed by the sample's bits; null
// when the table cannot be had.
std::unique_ptr<std::uint8_t[]> makeScaleTable(double min, double max, bool isSigned) {
  std::unique_ptr<std::uint8_t[]> table(new (std::nothrow) std::uint8_t[65536]);
  if (table)
    for (std::uint32_t v = 0; v < 65536; ++v)
      table[v] = scaleToByte(isSigned ? static_cast<double>(signExtend(v, 2)) : static_cast<double>(v), min, max);
  return table;
}

// Packs one output pixel per 32-bit word: R in the lowest byte, so that the
// bytes in memory run R, G, B, A on this little-endian platform.
static_assert(std::endian::native == std::endian::little);

template <std::size_t Stride, bool Alpha>
void packPixels(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, const std::uint8_t* a,
                std::uint64_t n, std::uint8_t* rgba) {
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint32_t alpha = Alpha ? a[i * Stride] : 255u;
    const std::uint32_t px = r[i * Stride] | (static_cast<std::uint32_t>(g[i * Stride]) << 8) |
                             (static_cast<std::uint32_t>(b[i * Stride]) << 16) | (alpha << 24);
    std::memcpy(rgba + 4 * i, &px, 4);
  }
}

template <std::size_t Stride>
void packWithStride(const std::array<const std::uint8_t*, 4>& x, std::uint64_t n, std::uint8_t* rgba) {
  if (x[3] != nullptr) packPixels<Stride, true>(x[0], x[1], x[2], x[3], n, rgba);
  else packPixels<Stride, false>(x[0], x[1], x[2], nullptr, n, rgba);
}

// Output pixel i takes byte i * stride of each channel's source (x[3] null: alpha 255).
void interleave(const std::array<const std::uint8_t*, 4>& x, std::uint64_t n, std::size_t stride, std::uint8_t* rgba) {
  switch (stride) {
    case 1: return packWithStride<1>(x, n, rgba);
    case 2: return packWithStride<2>(x, n, rgba);
    case 4: return packWithStride<4>(x, n, rgba);
    case 8: return packWithStride<8>(x, n, rgba);
    default:
      for (std::uint64_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) rgba[4 * i + c] = x[c] != nullptr ? x[c][i * stride] : 255;
  }
}

// Pixel `first` onward of the planes (`S` bytes a sample), or null.
std::array<const std::uint8_t*, 4> advanced(std::array<const std::uint8_t*, 4> x, std::uint64_t first, unsigned S) {
  for (const std::uint8_t*& p : x)
    if (p != nullptr) p += first * S;
  return x;
}

}  // namespace

void bandsToRgba(const std::uint8_t* const* planes, std::uint16_t numBands, std::uint8_t bytesPerSample,
                 std::uint32_t width, std::uint32_t height, std::uint8_t* rgba, int dataType, const double* bandMin,
                 const double* bandMax) {
  bandsToRgbaRows(planes, numBands, bytesPerSample, width, height, rgba, static_cast<std::size_t>(width) * 4, dataType,
                  bandMin, bandMax);
}

void bandsToRgbaRows(const std::uint8_t* const* planes, std::uint16_t numBands, std::uint8_t bytesPerSample,
                     std::uint32_t width, std::uint32_t height, std::uint8_t* rgba, std::size_t rgbaRowBytes,
                     int dataType, const double* bandMin, const double* bandMax) {
  const std::uint64_t n = static_cast<std::uint64_t>(width) * height;
  const unsigned B = numBands, S = bytesPerSample;
  if (n == 0) return;
  // Rows laid end to end convert as one run of pixels; others a row at a time.
  const bool contiguous = rgbaRowBytes == static_cast<std::size_t>(width) * 4;
  const std::uint64_t runs = contiguous ? 1 : height;
  const std::uint64_t runLength = contiguous ? n : width;
  // convert(first pixel, pixel count, output) for every run.
  const auto eachRun = [&](auto&& convert) {
    for (std::uint64_t r = 0; r < runs; ++r) convert(r * runLength, runLength, rgba + r * rgbaRowBytes);
  };

  if (B == 0 || S == 0) {
    eachRun([](std::uint64_t, std::uint64_t len, std::uint8_t* out) { std::memset(out, 0, len * 4); });
    return;
  }

  if (S == 1 && (B == 3 || B == 4)) {
    const std::array<const std::uint8_t*, 4> x{planes[0], planes[1], planes[2], B == 4 ? planes[3] : nullptr};
    eachRun([&](std::uint64_t first, std::uint64_t len, std::uint8_t* out) { interleave(advanced(x, first, 1), len, 1, out); });
    return;
  }

  const bool ranged = bandMin != nullptr && bandMax != nullptr;
  if (S == 1 || !ranged) {
    // The most significant byte of each little-endian sample.
    const std::size_t offset = S - 1;
    auto band = [&](unsigned j) { return planes[j] + offset; };
    std::array<const std::uint8_t*, 4> x{};
    if (B >= 3) x = {band(0), band(1), band(2), B >= 4 ? band(3) : nullptr};
    else if (B == 2 && S == 1) x = {band(0), band(0), band(0), band(1)};
    else x = {band(0), band(0), band(0), nullptr};
    eachRun([&](std::uint64_t first, std::uint64_t len, std::uint8_t* out) { interleave(advanced(x, first, S), len, S, out); });
    return;
  }

  // Scaled, a chunk of pixels at a time so that no large buffer is needed.
  constexpr std::size_t kChunk = 4096;
  const unsigned taking = std::min(B, 4u);
  std::array<std::unique_ptr<std::uint8_t[]>, 4> tables;
  if (S == 2 && !isFloatSample(dataType, bytesPerSample) && n >= kTableThreshold)
    for (unsigned j = 0; j < taking; ++j) tables[j] = makeScaleTable(bandMin[j], bandMax[j], isSignedType(dataType));

  std::uint8_t chunk[4][kChunk];
  std::array<const std::uint8_t*, 4> x{};
  if (B >= 3) x = {chunk[0], chunk[1], chunk[2], B >= 4 ? chunk[3] : nullptr};
  else if (B == 2) x = {chunk[0], chunk[0], chunk[0], chunk[1]};
  else x = {chunk[0], chunk[0], chunk[0], nullptr};

  eachRun([&](std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
    for (std::uint64_t done = 0; done < count; done += kChunk) {
      const std::uint64_t base = first + done;
      const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, count - done));
      for (unsigned j = 0; j < taking; ++j) {
        if (tables[j]) {
          const std::uint8_t* p = planes[j] + 2 * base;
          for (std::size_t k = 0; k < len; ++k) chunk[j][k] = tables[j][p[2 * k] | (p[2 * k + 1] << 8)];
        } else {
          const SampleReader read(planes[j], bytesPerSample, dataType, bandMin[j]);
          for (std::size_t k = 0; k < len; ++k) chunk[j][k] = scaleToByte(read(base + k), bandMin[j], bandMax[j]);
        }
      }
      interleave(x, len, 1, out + 4 * done);
    }
  });
}
