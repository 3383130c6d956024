// The decoder library's exported entry points, by the names programs bind.
#pragma once

#include "lti/lti_dsdk.h"

#ifdef _WIN32
// The lazy thunks load the library by this name, so it must match the built file.
#define LTI_DSDK_LIBRARY_NAME "lti_dsdk.dll"
#else
#define LTI_DSDK_LIBRARY_NAME "liblti_dsdk.so"
#endif

extern "C" {
// C linkage keeps the names unmangled; the lazy thunks look each one up by its exact spelling.
LizardTech::MrSIDImageReader* lti_dsdk_create_reader();
// Enumerations travel as int and the file specification by pointer, unlike the C++ method, which
// takes a reference.
LizardTech::LT_STATUS lti_dsdk_reader_initialize(LizardTech::MrSIDImageReader* reader,
                                                 const LizardTech::LTFileSpec* fileSpec, bool useWorldFile,
                                                 int memoryUsage, int streamUsage);
LizardTech::LT_STATUS lti_dsdk_stage_read(LizardTech::LTIImageStage* stage, const LizardTech::LTIScene* scene,
                                          LizardTech::LTISceneBuffer* buffer);
LizardTech::lt_uint16 lti_dsdk_image_num_bands(const LizardTech::LTIImage* image);
int lti_dsdk_image_data_type(const LizardTech::LTIImage* image);
LizardTech::lt_uint32 lti_dsdk_num_bytes(int dataType);
}
