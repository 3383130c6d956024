// A stage that reads through another.
#pragma once

#include "lti_imageStage.h"

namespace LizardTech {

class LTIImageFilter : public LTIImageStage {};

}  // namespace LizardTech
