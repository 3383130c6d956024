// The sample layout of a pixel, or one pixel's values (dynamic range).
#pragma once

#include "lti_sample.h"
#include "lti_types.h"
#include <vector>

namespace LizardTech {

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

}  // namespace LizardTech
