// An image: size, bands, sample type, dynamic range and georeference.
#pragma once

#include "lti_geoCoord.h"
#include "lti_pixel.h"
#include "lti_types.h"

namespace LizardTech {

class LTIImage {
 public:
  virtual ~LTIImage() = default;
  virtual lt_uint32 getWidth() const = 0;
  virtual lt_uint32 getHeight() const = 0;
  virtual const LTIPixel& getPixelProps() const = 0;
  virtual const LTIPixel& getMinDynamicRange() const = 0;
  virtual const LTIPixel& getMaxDynamicRange() const = 0;
  virtual const LTIGeoCoord& getGeoCoord() const = 0;
  // The magnification of the coarsest level the image keeps (1 before open).
  // Reads at coarser magnifications are sampled from that level.
  virtual double getMinMagnification() const = 0;
  // Exported functions of the library, not virtual.
  lt_uint16 getNumBands() const;
  LTIDataType getDataType() const;
};

}  // namespace LizardTech
