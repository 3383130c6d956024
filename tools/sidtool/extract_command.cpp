// extract FILE x y w h mag OUT.png: decodes the full-resolution rectangle
// (x, y, w, h) at magnification mag through the decoder, strip by strip, and
// writes it as an 8-bit PNG.
#include "commands.h"

#include "arguments.h"
#include "decoder_image.h"
#include "png_writer.h"
#include "tool_error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace sidtool {

namespace {

// Sizes the planes in StripReader and caps each read, so strip memory grows with the output's
// width but not its height.
constexpr std::int32_t kStripRows = 256;


// Samples of band `b` as doubles, whatever their type.
double sampleAt(const std::uint8_t* plane, LTIDataType type, size_t i) {
  // i counts samples, not bytes, so the plane must hold samples of exactly this type. Each listed
  // type converts to double without loss.
  switch (type) {
    case LTI_DATATYPE_UINT8: return plane[i];
    case LTI_DATATYPE_SINT8: return reinterpret_cast<const std::int8_t*>(plane)[i];
    case LTI_DATATYPE_UINT16: return reinterpret_cast<const std::uint16_t*>(plane)[i];
    case LTI_DATATYPE_SINT16: return reinterpret_cast<const std::int16_t*>(plane)[i];
    case LTI_DATATYPE_UINT32: return reinterpret_cast<const std::uint32_t*>(plane)[i];
    case LTI_DATATYPE_SINT32: return reinterpret_cast<const std::int32_t*>(plane)[i];
    case LTI_DATATYPE_FLOAT32: return reinterpret_cast<const float*>(plane)[i];
    case LTI_DATATYPE_FLOAT64: return reinterpret_cast<const double*>(plane)[i];
    default: return 0.0;
  }
}

// The full range of an integer type.
std::pair<double, double> typeRange(LTIDataType type) {
  // extract does not ask this for floating-point types, which it scales by a scan of the samples
  // instead.
  switch (type) {
    case LTI_DATATYPE_SINT8: return {-128, 127};
    case LTI_DATATYPE_UINT16: return {0, 65535};
    case LTI_DATATYPE_SINT16: return {-32768, 32767};
    case LTI_DATATYPE_UINT32: return {0, 4294967295.0};
    case LTI_DATATYPE_SINT32: return {-2147483648.0, 2147483647.0};
    default: return {0, 255};
  }
}

// The rectangle's scene at the magnification, read a strip of rows at a time.
// Not thread-safe: it drives one reader.
class StripReader {
 public:
  // The origin comes in full-resolution pixels and is scaled here: x = 1000 at mag 0.25 gives
  // column 250. outW and outH are already at the magnification. Members are initialized in
  // declaration order, and m_planes needs m_bands and m_sampleBytes, so those must stay declared
  // before it.
  StripReader(LizardTech::MrSIDImageReader& reader, std::int32_t x, std::int32_t y, std::int32_t outW,
              std::int32_t outH, double mag)
      : m_reader(reader),
        m_col(x * mag),
        m_row(y * mag),
        m_outW(outW),
        m_outH(outH),
        m_mag(mag),
        m_bands(reader.getNumBands()),
        m_sampleBytes(LizardTech::LTIUtils::getNumBytes(reader.getDataType())),
        m_planes(m_bands, std::vector<std::uint8_t>(static_cast<size_t>(outW) * kStripRows * m_sampleBytes)),
        m_pointers(m_bands) {
    // The pointers stay valid because the planes are not resized after this. The reader is held by
    // reference and must outlive this object.
    for (size_t b = 0; b < m_bands; ++b) m_pointers[b] = m_planes[b].data();
  }

  // Decodes rows [row0, row0 + rows) of the output into the planes.
  void read(std::int32_t row0, std::int32_t rows) {
    // rows must not exceed kStripRows, the height the planes were allocated for. Each call
    // overwrites the previous strip, so callers finish with plane() before reading on. row0 is
    // added unscaled because it counts output rows.
    const LizardTech::LTIScene scene(m_col, m_row + row0, m_outW, rows, m_mag);
    LizardTech::LTISceneBuffer buffer(m_reader.getPixelProps(), static_cast<std::uint32_t>(m_outW),
                                      static_cast<std::uint32_t>(rows), m_pointers.data());
    const LizardTech::LT_STATUS status = m_reader.read(scene, buffer);
    if (status != LizardTech::LT_STS_Success) throw ToolError("the decoder failed with status " + std::to_string(status));
  }
  const std::uint8_t* plane(size_t band) const { return m_planes[band].data(); }

 private:
  LizardTech::MrSIDImageReader& m_reader;         // the open file
  double m_col, m_row;                            // scene origin at the magnification
  std::int32_t m_outW, m_outH;                    // output size
  double m_mag;                                   // magnification
  size_t m_bands;                                 // band count
  size_t m_sampleBytes;                           // bytes per sample
  std::vector<std::vector<std::uint8_t>> m_planes;  // one strip per band
  std::vector<void*> m_pointers;                  // the planes as the scene buffer takes them
};

}  // namespace

// Checks the arguments, clips the rectangle to the image, settles a lo and hi per band, then
// decodes strips and writes them row by row. Floating-point bands without a usable range in the
// file cost a second decoding of the rectangle, since lo and hi must be known before the first row
// is scaled.
void extract(const std::vector<std::string>& args) {
  if (args.size() != 7) throw UsageError("extract takes FILE x y w h mag OUT.png");
  const std::string& path = args[0];
  std::int64_t x = parseInteger(args[1], "x"), y = parseInteger(args[2], "y");
  std::int64_t w = parseInteger(args[3], "w"), h = parseInteger(args[4], "h");
  const double mag = parseDouble(args[5], "mag");
  const std::string& output = args[6];
  // parseDouble lets infinity through; the upper bound refuses it here.
  if (!(mag > 0 && mag <= 1)) throw UsageError("mag must be above 0 and at most 1");
  if (w < 1 || h < 1) throw UsageError("w and h must be positive");

  const ReaderPtr reader = openWithDecoder(path);
  const std::int64_t width = reader->getWidth(), height = reader->getHeight();
  x = std::max<std::int64_t>(x, 0);
  y = std::max<std::int64_t>(y, 0);
  // Past this test width - x and height - y are at least 1, so the clipped w and h stay positive.
  if (x >= width || y >= height) {
    throw ToolError("the rectangle starts outside the " + std::to_string(width) + " x " + std::to_string(height) +
                    " image");
  }
  w = std::min(w, width - x);
  h = std::min(h, height - y);
  // Rounding can reach 0 for a thin rectangle, so one pixel is the least: w = 3 at mag 0.125 gives
  // 0.375, which rounds to 0 and becomes 1.
  const auto outW = static_cast<std::int32_t>(std::max<long>(1, std::lround(static_cast<double>(w) * mag)));
  const auto outH = static_cast<std::int32_t>(std::max<long>(1, std::lround(static_cast<double>(h) * mag)));

  const LTIDataType type = reader->getDataType();
  const size_t bands = reader->getNumBands();
  // Bands past the fourth are decoded by StripReader but not written.
  const int channels = static_cast<int>(std::min<size_t>(bands, 4));
  StripReader strips(*reader, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), outW, outH, mag);

  // Wider samples are scaled by the file's dynamic range, else by the type's
  // range (integers) or the range found in the rectangle (floating point).
  std::vector<double> lo(bands, 0.0), hi(bands, 255.0);
  if (type != LTI_DATATYPE_UINT8) {
    const auto& min = reader->getMinDynamicRange();
    const auto& max = reader->getMaxDynamicRange();
    const bool floating = type == LTI_DATATYPE_FLOAT32 || type == LTI_DATATYPE_FLOAT64;
    std::vector<bool> scan(bands, false);
    for (size_t b = 0; b < bands; ++b) {
      const auto band = static_cast<std::uint16_t>(b);
      // The file's range counts when both ends cover every band, are finite and max is above min;
      // an equal pair would make the scaling below divide by 0.
      const bool usable = min.getNumBands() == bands && max.getNumBands() == bands &&
                          std::isfinite(min.getSample(band).getValueAsDouble()) &&
                          std::isfinite(max.getSample(band).getValueAsDouble()) &&
                          max.getSample(band).getValueAsDouble() > min.getSample(band).getValueAsDouble();
      if (usable) {
        lo[b] = min.getSample(band).getValueAsDouble();
        hi[b] = max.getSample(band).getValueAsDouble();
      } else if (!floating) {
        std::tie(lo[b], hi[b]) = typeRange(type);
      } else {
        // Starting from an inverted range lets the first finite sample set both ends.
        lo[b] = std::numeric_limits<double>::infinity();
        hi[b] = -std::numeric_limits<double>::infinity();
        scan[b] = true;
      }
    }
    if (std::find(scan.begin(), scan.end(), true) != scan.end()) {
      for (std::int32_t row = 0; row < outH; row += kStripRows) {
        const std::int32_t rows = std::min(kStripRows, outH - row);
        strips.read(row, rows);
        for (size_t b = 0; b < bands; ++b) {
          if (!scan[b]) continue;
          for (size_t i = 0; i < static_cast<size_t>(outW) * static_cast<size_t>(rows); ++i) {
            const double v = sampleAt(strips.plane(b), type, i);
            if (!std::isfinite(v)) continue;
            lo[b] = std::min(lo[b], v);
            hi[b] = std::max(hi[b], v);
          }
        }
      }
      // A band without spread (or without one finite sample) maps to black.
      for (size_t b = 0; b < bands; ++b) {
        // With every sample at 7, lo = 7 and hi = 8 map 7 to 0. Without a finite sample lo is
        // still infinite here and becomes 0.
        if (scan[b] && !(lo[b] < hi[b])) {
          lo[b] = std::isfinite(lo[b]) ? lo[b] : 0.0;
          hi[b] = lo[b] + 1.0;
        }
      }
    }
  }

  PngWriter png(output, static_cast<std::uint32_t>(outW), static_cast<std::uint32_t>(outH), channels);
  std::vector<std::uint8_t> line(static_cast<size_t>(outW) * static_cast<size_t>(channels));
  for (std::int32_t row = 0; row < outH; row += kStripRows) {
    const std::int32_t rows = std::min(kStripRows, outH - row);
    strips.read(row, rows);
    for (std::int32_t j = 0; j < rows; ++j) {
      for (size_t i = 0; i < static_cast<size_t>(outW); ++i) {
        const size_t at = static_cast<size_t>(j) * static_cast<size_t>(outW) + i;
        for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
          const double v = sampleAt(strips.plane(c), type, at);
          // For lo = 100, hi = 1100 and v = 600 this is 500 * 255 / 1000 = 127.5, stored as 128
          // after the + 0.5 below. UINT8 samples skip the scaling and keep their values.
          const double scaled = type == LTI_DATATYPE_UINT8 ? v : (v - lo[c]) * 255.0 / (hi[c] - lo[c]);
          // NaN is caught first because clamp would pass it on, and converting it to an integer is
          // undefined. Clamping before the 0.5 is added gives 255.5 at most, which truncates to
          // 255.
          line[i * static_cast<size_t>(channels) + c] =
              std::isnan(scaled) ? 0 : static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0) + 0.5);
        }
      }
      png.writeRow(line.data());
    }
  }
  // Reached after all outH rows have been handed over, top row first.
  png.finish();
}

}  // namespace sidtool
