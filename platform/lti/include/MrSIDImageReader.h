// The reader of MrSID images.
#pragma once

#include "MrSIDImageReaderBase.h"
#include "lt_fileSpec.h"
#include "lti_imageFilter.h"
#include "lti_types.h"

namespace LizardTech {

class MrSIDImageReader : public LTIImageFilter {
 public:
  // A new, uninitialised reader; null if none can be made. An exported
  // function of the library.
  static MrSIDImageReader* create();
  // Opens the file. The world-file flag, memory usage and stream usage are
  // hints. An exported function of the library.
  LT_STATUS initialize(const LTFileSpec& fileSpec, bool useWorldFile = false,
                       MrSIDMemoryUsage memoryUsage = MRSID_MEMORY_USAGE_DEFAULT,
                       MrSIDStreamUsage streamUsage = MRSID_STREAM_USAGE_DEFAULT);
  // Gives the reader back; the last release destroys it.
  virtual void release() const = 0;

 protected:
  ~MrSIDImageReader() override = default;
  virtual LT_STATUS openFile(const LTFileSpec& fileSpec, bool useWorldFile, MrSIDMemoryUsage memoryUsage,
                             MrSIDStreamUsage streamUsage) = 0;
};

}  // namespace LizardTech
