#include "exports.h"

namespace LizardTech {

MrSIDImageReader* MrSIDImageReader::create() { return lti_dsdk_create_reader(); }

lt_uint32 LTIUtils::getNumBytes(LTIDataType type) { return lti_dsdk_num_bytes(type); }

}  // namespace LizardTech
