// An image that can be read.
#pragma once

#include "lti_image.h"
#include "lti_scene.h"
#include "lti_sceneBuffer.h"
#include "lti_types.h"

namespace LizardTech {

class LTIImageStage : public LTIImage {
 public:
  // Decodes `scene` into `buffer`, whose size must equal the scene's size.
  // An exported function of the library; derived classes decode in
  // decodeScene.
  LT_STATUS read(const LTIScene& scene, LTISceneBuffer& buffer);

 protected:
  virtual LT_STATUS decodeScene(const LTIScene& scene, LTISceneBuffer& buffer) = 0;
};

}  // namespace LizardTech
