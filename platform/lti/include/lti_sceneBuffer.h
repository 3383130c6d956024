// Caller-owned band planes that a read fills.
#pragma once

#include "lti_pixel.h"
#include "lti_types.h"

namespace LizardTech {

// Caller-owned band planes that a read fills.
class LTISceneBuffer {
 public:
  // Samples are written in their natural little-endian form, each band into
  // its own plane, top row first, rows without padding.
  LTISceneBuffer(const LTIPixel& pixelProps, lt_uint32 numCols, lt_uint32 numRows, void** bsqData)
      : m_pixel(pixelProps), m_cols(numCols), m_rows(numRows), m_bands(bsqData) {}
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

}  // namespace LizardTech
