// The raster decoder library: open a multi-resolution image file, report its
// size, bands, sample type, georeference and dynamic range, and decode any
// rectangle at any magnification in (0, 1] into one plane per band.
//
// Status 0 is success. Samples are written in their natural little-endian
// form, each band into its own plane, top row first, rows without padding.
//
// Value classes are complete here. The library's exported functions are
// MrSIDImageReader::create and LTIUtils::getNumBytes; every other operation of
// a reader is virtual, so a program may bind the library lazily.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace LizardTech {

using lt_uint8 = std::uint8_t;
using lt_uint16 = std::uint16_t;
using lt_uint32 = std::uint32_t;
using lt_int32 = std::int32_t;
using LT_STATUS = unsigned int;

constexpr LT_STATUS LT_STS_Success = 0;

enum LTIDataType {
  LTI_DATATYPE_INVALID = 0,
  LTI_DATATYPE_UINT8 = 1,
  LTI_DATATYPE_SINT8 = 2,
  LTI_DATATYPE_UINT16 = 3,
  LTI_DATATYPE_SINT16 = 4,
  LTI_DATATYPE_UINT32 = 5,
  LTI_DATATYPE_SINT32 = 6,
  LTI_DATATYPE_FLOAT32 = 7,
  LTI_DATATYPE_FLOAT64 = 8,
};

class LTIUtils {
 public:
  // Bytes per sample of a data type; 0 for an unknown type.
  static lt_uint32 getNumBytes(LTIDataType type);
};

// One sample value of a known data type.
class LTISample {
 public:
  LTISample() = default;
  explicit LTISample(LTIDataType type) : m_type(type) {}
  LTIDataType getDataType() const { return m_type; }
  void setValueFromDouble(double value) { m_value = value; }
  double getValueAsDouble() const { return m_value; }

 private:
  LTIDataType m_type = LTI_DATATYPE_INVALID;  // sample type
  double m_value = 0.0;                        // the value, exactly representable for every type
};

// The sample layout of a pixel, or one pixel's values (dynamic range).
class LTIPixel {
 public:
  LTIPixel() = default;
  LTIPixel(LTIDataType type, lt_uint16 numBands) : m_type(type), m_samples(numBands, LTISample(type)) {}
  lt_uint16 getNumBands() const { return static_cast<lt_uint16>(m_samples.size()); }
  LTIDataType getDataType() const { return m_type; }
  const LTISample& getSample(lt_uint16 band) const { return m_samples.at(band); }
  LTISample& getSample(lt_uint16 band) { return m_samples.at(band); }

 private:
  LTIDataType m_type = LTI_DATATYPE_INVALID;  // sample type of every band
  std::vector<LTISample> m_samples;           // one sample per band
};

// The affine placement of the upper-left pixel centre, and the WKT.
class LTIGeoCoord {
 public:
  LTIGeoCoord() = default;
  LTIGeoCoord(double x, double y, double xRes, double yRes, double xRot, double yRot, const char* wkt)
      : m_x(x), m_y(y), m_xRes(xRes), m_yRes(yRes), m_xRot(xRot), m_yRot(yRot), m_wkt(wkt ? wkt : "") {}
  double getX() const { return m_x; }
  double getY() const { return m_y; }
  double getXRes() const { return m_xRes; }
  double getYRes() const { return m_yRes; }
  double getXRot() const { return m_xRot; }
  double getYRot() const { return m_yRot; }
  // Null when the file carries no WKT.
  const char* getWKT() const { return m_wkt.empty() ? nullptr : m_wkt.c_str(); }

 private:
  double m_x = 0, m_y = 0;        // upper-left position
  double m_xRes = 1, m_yRes = 1;  // pixel steps
  double m_xRot = 0, m_yRot = 0;  // rotation terms
  std::string m_wkt;              // coordinate system, may be empty
};

// A file named by a wide path.
class LTFileSpec {
 public:
  explicit LTFileSpec(const wchar_t* path) : m_path(path ? path : L"") {}
  const std::wstring& path() const { return m_path; }

 private:
  std::wstring m_path;  // as the caller gave it
};

// A rectangle of the image as seen at a magnification: position and size are
// in pixels of the image at that magnification.
class LTIScene {
 public:
  LTIScene(double upperLeftCol, double upperLeftRow, double width, double height, double magnification)
      : m_col(upperLeftCol), m_row(upperLeftRow), m_width(width), m_height(height), m_mag(magnification) {}
  double getUpperLeftCol() const { return m_col; }
  double getUpperLeftRow() const { return m_row; }
  double getNumCols() const { return m_width; }
  double getNumRows() const { return m_height; }
  double getMagnification() const { return m_mag; }

 private:
  double m_col, m_row;       // upper-left corner
  double m_width, m_height;  // size
  double m_mag;              // magnification in (0, 1]
};

// Caller-owned band planes that a read fills.
class LTISceneBuffer {
 public:
  LTISceneBuffer(const LTIPixel& pixelProps, lt_uint32 numCols, lt_uint32 numRows, void** bandData,
                 const void* reserved)
      : m_pixel(pixelProps), m_cols(numCols), m_rows(numRows), m_bands(bandData) {
    (void)reserved;
  }
  const LTIPixel& getPixelProps() const { return m_pixel; }
  lt_uint32 getNumCols() const { return m_cols; }
  lt_uint32 getNumRows() const { return m_rows; }
  void* getBandData(lt_uint16 band) const { return m_bands[band]; }

 private:
  LTIPixel m_pixel;      // layout of the planes
  lt_uint32 m_cols;      // plane width
  lt_uint32 m_rows;      // plane height
  void** m_bands;        // one plane per band, owned by the caller
};

class LTIImage {
 public:
  virtual ~LTIImage() = default;
  virtual int getWidth() const = 0;
  virtual int getHeight() const = 0;
  virtual const LTIPixel& getPixelProps() const = 0;
  virtual const LTIPixel& getMinDynamicRange() const = 0;
  virtual const LTIPixel& getMaxDynamicRange() const = 0;
  virtual const LTIGeoCoord& getGeoCoord() const = 0;
  virtual lt_uint16 getNumBands() const = 0;
  virtual LTIDataType getDataType() const = 0;
};

class LTIImageStage : public LTIImage {
 public:
  // Decodes `scene` into `buffer`, whose size must equal the scene's size.
  virtual LT_STATUS read(const LTIScene& scene, LTISceneBuffer& buffer) = 0;
  // The magnification of the coarsest level the image keeps (1 before open).
  // Reads at coarser magnifications are sampled from that level.
  virtual double getMinMagnification() const = 0;
};

class MrSIDImageReader : public LTIImageStage {
 public:
  // A new, uninitialised reader; null if none can be made.
  static MrSIDImageReader* create();
  // Opens the file. The world-file flag, memory usage and stream usage are hints.
  virtual LT_STATUS initialize(const LTFileSpec& file, bool useWorldFile, int memoryUsage, int streamUsage) = 0;
  // Destroys the reader.
  virtual void release() = 0;

 protected:
  ~MrSIDImageReader() override = default;
};

}  // namespace LizardTech
