// The library's exported functions, bound when the program starts.
#include "exports.h"

#define CALL(function) function

namespace LizardTech {

MrSIDImageReader* MrSIDImageReader::create() { return CALL(lti_dsdk_create_reader)(); }

LT_STATUS MrSIDImageReader::initialize(const LTFileSpec& fileSpec, bool useWorldFile, MrSIDMemoryUsage memoryUsage,
                                       MrSIDStreamUsage streamUsage) {
  return CALL(lti_dsdk_reader_initialize)(this, &fileSpec, useWorldFile, memoryUsage, streamUsage);
}

LT_STATUS LTIImageStage::read(const LTIScene& scene, LTISceneBuffer& buffer) {
  return CALL(lti_dsdk_stage_read)(this, &scene, &buffer);
}

lt_uint16 LTIImage::getNumBands() const { return CALL(lti_dsdk_image_num_bands)(this); }

LTIDataType LTIImage::getDataType() const { return static_cast<LTIDataType>(CALL(lti_dsdk_image_data_type)(this)); }

lt_uint32 LTIUtils::getNumBytes(LTIDataType type) { return CALL(lti_dsdk_num_bytes)(type); }

}  // namespace LizardTech
