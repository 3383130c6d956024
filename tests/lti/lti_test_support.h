// Helpers of the decoder tests: opening readers, reading scenes into planes,
// and a reference model of the pyramid (2 x 2 means) and of bilinear
// resampling, computed in double from the pixels a test wrote.
#pragma once

#include "lti/lti_dsdk.h"
#include "lti/lti_test_hooks.h"
#include "sidfile/sid_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ltitest {

using LizardTech::LT_STATUS;

struct ReaderRelease {
  void operator()(LizardTech::MrSIDImageReader* reader) const { reader->release(); }
};
using ReaderPtr = std::unique_ptr<LizardTech::MrSIDImageReader, ReaderRelease>;

inline std::wstring wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// A new reader initialised on `path`; *status gets initialize's result.
inline ReaderPtr openReader(const std::string& path, LT_STATUS* status) {
  ReaderPtr reader(LizardTech::MrSIDImageReader::create());
  if (!reader) {
    *status = 0xFFFFFFFFu;
    return reader;
  }
  const std::wstring w = wide(path);
  *status = reader->initialize(LizardTech::LTFileSpec(w.c_str()));
  return reader;
}

// Opens and fails the test unless the status is 0.
inline ReaderPtr openOk(const std::string& path) {
  LT_STATUS status = 0;
  ReaderPtr reader = openReader(path, &status);
  EXPECT_EQ(status, 0u) << path;
  return reader;
}

// The planes of one read, with the read's status.
struct Planes {
  LT_STATUS status = 0;                          // read's result
  std::uint32_t cols = 0, rows = 0;              // plane size
  std::vector<std::vector<std::uint8_t>> bands;  // one plane per band
};

// Reads a scene into a buffer of cols x rows (by default the scene's size, rounded).
inline Planes readScene(LizardTech::MrSIDImageReader& reader, double col, double row, double w, double h, double mag,
                        long cols = -1, long rows = -1) {
  Planes p;
  p.cols = static_cast<std::uint32_t>(cols >= 0 ? cols : std::lround(w));
  p.rows = static_cast<std::uint32_t>(rows >= 0 ? rows : std::lround(h));
  const size_t bytes = static_cast<size_t>(p.cols) * p.rows * LizardTech::LTIUtils::getNumBytes(reader.getDataType());
  p.bands.assign(reader.getNumBands(), std::vector<std::uint8_t>(bytes, 0xCD));
  std::vector<void*> pointers;
  for (auto& band : p.bands) pointers.push_back(band.data());
  LizardTech::LTISceneBuffer buffer(reader.getPixelProps(), p.cols, p.rows, pointers.data());
  p.status = reader.read(LizardTech::LTIScene(col, row, w, h, mag), buffer);
  return p;
}

// Sample i of a plane as a double.
inline double sampleAt(const std::vector<std::uint8_t>& plane, LTIDataType type, size_t i) {
  const std::uint8_t* p = plane.data() + i * LizardTech::LTIUtils::getNumBytes(type);
  switch (type) {
    case LTI_DATATYPE_UINT8: return *p;
    case LTI_DATATYPE_SINT8: { std::int8_t v; std::memcpy(&v, p, 1); return v; }
    case LTI_DATATYPE_UINT16: { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
    case LTI_DATATYPE_SINT16: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
    case LTI_DATATYPE_UINT32: { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
    case LTI_DATATYPE_SINT32: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
    case LTI_DATATYPE_FLOAT32: { float v; std::memcpy(&v, p, 4); return v; }
    case LTI_DATATYPE_FLOAT64: { double v; std::memcpy(&v, p, 8); return v; }
    default: return 0.0;
  }
}

// A raster in doubles, band after band: the test's own idea of what the decoder should give.
struct Raster {
  int width = 0, height = 0, bands = 0;  // size
  std::vector<double> v;                 // band-major samples
  double& at(int x, int y, int b) { return v[(static_cast<size_t>(b) * height + y) * width + x]; }
  double at(int x, int y, int b) const { return v[(static_cast<size_t>(b) * height + y) * width + x]; }
};

inline Raster makeRaster(int width, int height, int bands) {
  Raster r{width, height, bands, {}};
  r.v.assign(static_cast<size_t>(width) * height * bands, 0.0);
  return r;
}

inline bool isInteger(LTIDataType type) {
  return type != LTI_DATATYPE_FLOAT32 && type != LTI_DATATYPE_FLOAT64;
}

// A stored value of the type: integers round half up, float32 rounds to float.
inline double quantize(double value, LTIDataType type) {
  if (type == LTI_DATATYPE_FLOAT32) return static_cast<float>(value);
  if (type == LTI_DATATYPE_FLOAT64) return value;
  return std::floor(value + 0.5);
}

// The next level down: each pixel the mean of the 2 x 2 block above it that exists.
inline Raster halve(const Raster& src, LTIDataType type) {
  Raster out = makeRaster((src.width + 1) / 2, (src.height + 1) / 2, src.bands);
  for (int b = 0; b < src.bands; ++b) {
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        double sum = 0;
        int n = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            if (2 * x + dx < src.width && 2 * y + dy < src.height) {
              sum += src.at(2 * x + dx, 2 * y + dy, b);
              ++n;
            }
          }
        }
        out.at(x, y, b) = quantize(sum / n, type);
      }
    }
  }
  return out;
}

// Scene pixel (i, j) at magnification m, sampled bilinearly from `level`
// (level k of the pyramid), pixel centres aligned and edges clamped.
inline double bilinear(const Raster& level, int k, double col, double row, int i, int j, int b, double m) {
  const double ratio = 1.0 / (m * std::ldexp(1.0, k));
  const double sx = (col + i + 0.5) * ratio - 0.5, sy = (row + j + 0.5) * ratio - 0.5;
  const double fx = std::floor(sx), fy = std::floor(sy);
  const auto clampX = [&](double x) { return static_cast<int>(std::min<double>(std::max(x, 0.0), level.width - 1)); };
  const auto clampY = [&](double y) { return static_cast<int>(std::min<double>(std::max(y, 0.0), level.height - 1)); };
  const double wx = sx - fx, wy = sy - fy;
  const double top = level.at(clampX(fx), clampY(fy), b) * (1 - wx) + level.at(clampX(fx + 1), clampY(fy), b) * wx;
  const double bottom =
      level.at(clampX(fx), clampY(fy + 1), b) * (1 - wx) + level.at(clampX(fx + 1), clampY(fy + 1), b) * wx;
  return top * (1 - wy) + bottom * wy;
}

// Expects the planes to equal `expected(i, j, b)` (integers exactly, floats nearly).
template <class Fn>
void expectPlanes(const Planes& p, LTIDataType type, Fn expected, const std::string& what) {
  ASSERT_EQ(p.status, 0u) << what;
  int failures = 0;
  for (size_t b = 0; b < p.bands.size(); ++b) {
    for (std::uint32_t j = 0; j < p.rows; ++j) {
      for (std::uint32_t i = 0; i < p.cols; ++i) {
        const double want = expected(static_cast<int>(i), static_cast<int>(j), static_cast<int>(b));
        const double got = sampleAt(p.bands[b], type, static_cast<size_t>(j) * p.cols + i);
        const double tolerance = isInteger(type) ? 0.0 : 1e-5 * std::max(1.0, std::fabs(want));
        if (got != want && !(std::fabs(got - want) <= tolerance) && !(std::isnan(got) && std::isnan(want))) {
          ADD_FAILURE() << what << ": band " << b << " pixel (" << i << ", " << j << ") is " << got << ", expected "
                        << want;
          if (++failures == 5) return;
        }
      }
    }
  }
}

// Whole files as bytes, for tests that damage them.
inline std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes a stored image from a raster (values converted to the type); fails the test on error.
inline void writeRaster(const std::string& path, const Raster& r, LTIDataType type, sidfile::ImageSpec spec = {}) {
  spec.width = r.width;
  spec.height = r.height;
  spec.bands = static_cast<std::uint16_t>(r.bands);
  spec.dataType = type;
  const size_t bytes = LizardTech::LTIUtils::getNumBytes(type);
  std::vector<std::uint8_t> pixels(static_cast<size_t>(r.width) * r.height * r.bands * bytes);
  size_t at = 0;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      for (int b = 0; b < r.bands; ++b, at += bytes) {
        const double v = r.at(x, y, b);
        std::uint8_t* p = pixels.data() + at;
        switch (type) {
          case LTI_DATATYPE_UINT8: *p = static_cast<std::uint8_t>(v); break;
          case LTI_DATATYPE_SINT8: { auto s = static_cast<std::int8_t>(v); std::memcpy(p, &s, 1); break; }
          case LTI_DATATYPE_UINT16: { auto s = static_cast<std::uint16_t>(v); std::memcpy(p, &s, 2); break; }
          case LTI_DATATYPE_SINT16: { auto s = static_cast<std::int16_t>(v); std::memcpy(p, &s, 2); break; }
          case LTI_DATATYPE_UINT32: { auto s = static_cast<std::uint32_t>(v); std::memcpy(p, &s, 4); break; }
          case LTI_DATATYPE_SINT32: { auto s = static_cast<std::int32_t>(v); std::memcpy(p, &s, 4); break; }
          case LTI_DATATYPE_FLOAT32: { auto s = static_cast<float>(v); std::memcpy(p, &s, 4); break; }
          default: std::memcpy(p, &v, 8); break;
        }
      }
    }
  }
  std::string error;
  ASSERT_TRUE(sidfile::writeStored(path, spec, pixels.data(), &error)) << error;
}

// Deterministic samples spread over a type's range (a smooth part plus a hash), so
// averages and blends are not trivially constant.
inline Raster sampleRaster(int width, int height, int bands, LTIDataType type) {
  Raster r = makeRaster(width, height, bands);
  double lo = 0, hi = 255;
  switch (type) {
    case LTI_DATATYPE_SINT8: lo = -128, hi = 127; break;
    case LTI_DATATYPE_UINT16: hi = 65535; break;
    case LTI_DATATYPE_SINT16: lo = -32768, hi = 32767; break;
    case LTI_DATATYPE_UINT32: hi = 4294967295.0; break;
    case LTI_DATATYPE_SINT32: lo = -2147483648.0, hi = 2147483647.0; break;
    case LTI_DATATYPE_FLOAT32:
    case LTI_DATATYPE_FLOAT64: lo = -1000.5, hi = 5000.25; break;
    default: break;
  }
  for (int b = 0; b < bands; ++b) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u) ^
                                   (static_cast<std::uint32_t>(b) * 97u);
        const double t = 0.5 * (static_cast<double>(x + y) / (width + height)) + 0.5 * ((hash >> 8) % 1000) / 999.0;
        r.at(x, y, b) = quantize(lo + t * (hi - lo), type);
        if (isInteger(type)) r.at(x, y, b) = std::min(hi, std::max(lo, r.at(x, y, b)));
      }
    }
  }
  return r;
}

inline const LTIDataType kAllTypes[] = {
    LTI_DATATYPE_UINT8,  LTI_DATATYPE_SINT8,   LTI_DATATYPE_UINT16,
    LTI_DATATYPE_SINT16, LTI_DATATYPE_UINT32,  LTI_DATATYPE_SINT32,
    LTI_DATATYPE_FLOAT32, LTI_DATATYPE_FLOAT64};

}  // namespace ltitest
