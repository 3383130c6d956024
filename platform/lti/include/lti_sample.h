// One sample value of a known data type.
#pragma once

#include "lti_types.h"

namespace LizardTech {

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

}  // namespace LizardTech
