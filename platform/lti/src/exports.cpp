// The library's C entry points, the only symbols besides the test hooks that
// it exports.
#include "sid_reader.h"
#include "sidformat/sample_types.h"
#include "test_state.h"

#pragma GCC visibility push(default)
#include "exports.h"
#pragma GCC visibility pop

#include <new>

// The exported functions, as the library defines them.
namespace LizardTech {

// Non-virtual front of openFile, where the work and the checks happen; the status comes back
// unchanged.
LT_STATUS MrSIDImageReader::initialize(const LTFileSpec& fileSpec, bool useWorldFile, MrSIDMemoryUsage memoryUsage,
                                       MrSIDStreamUsage streamUsage) {
  return openFile(fileSpec, useWorldFile, memoryUsage, streamUsage);
}

// Adds no check of its own, so decodeScene must itself compare the buffer's size and layout with
// the scene.
LT_STATUS LTIImageStage::read(const LTIScene& scene, LTISceneBuffer& buffer) { return decodeScene(scene, buffer); }

// Derived from the pixel properties, so it cannot disagree with them; a default-constructed
// LTIPixel gives 0.
lt_uint16 LTIImage::getNumBands() const { return getPixelProps().getNumBands(); }

LTIDataType LTIImage::getDataType() const { return getPixelProps().getDataType(); }

}  // namespace LizardTech

extern "C" {

// Null stands for both an injected failure and a failed allocation, which the nothrow form reports
// without an exception crossing the C boundary.
LizardTech::MrSIDImageReader* lti_dsdk_create_reader() {
  if (lti_impl::takeCreateFailure()) return nullptr;
  return new (std::nothrow) lti_impl::SidReader();
}

// Both pointers are dereferenced here and must not be null. The usage values cross as plain ints
// and are cast back to their enums.
LizardTech::LT_STATUS lti_dsdk_reader_initialize(LizardTech::MrSIDImageReader* reader,
                                                 const LizardTech::LTFileSpec* fileSpec, bool useWorldFile,
                                                 int memoryUsage, int streamUsage) {
  return reader->initialize(*fileSpec, useWorldFile, static_cast<LizardTech::MrSIDMemoryUsage>(memoryUsage),
                            static_cast<LizardTech::MrSIDStreamUsage>(streamUsage));
}

LizardTech::LT_STATUS lti_dsdk_stage_read(LizardTech::LTIImageStage* stage, const LizardTech::LTIScene* scene,
                                          LizardTech::LTISceneBuffer* buffer) {
  return stage->read(*scene, *buffer);
}

LizardTech::lt_uint16 lti_dsdk_image_num_bands(const LizardTech::LTIImage* image) { return image->getNumBands(); }

int lti_dsdk_image_data_type(const LizardTech::LTIImage* image) { return image->getDataType(); }

// Takes the numeric code of an LTIDataType, for instance 3 for LTI_DATATYPE_UINT16.
LizardTech::lt_uint32 lti_dsdk_num_bytes(int dataType) { return sidformat::bytesPerSample(dataType); }

}  // extern "C"
