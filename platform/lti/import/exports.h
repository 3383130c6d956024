// The decoder library's exported entry points, by the names programs bind.
#pragma once

#include "lti/lti_dsdk.h"

#ifdef _WIN32
#define LTI_DSDK_LIBRARY_NAME "lti_dsdk.dll"
#else
#define LTI_DSDK_LIBRARY_NAME "liblti_dsdk.so"
#endif

extern "C" {
LizardTech::MrSIDImageReader* lti_dsdk_create_reader();
LizardTech::lt_uint32 lti_dsdk_num_bytes(int dataType);
}
