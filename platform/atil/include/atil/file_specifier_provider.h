// Something that names an image file, such as a host image definition; a
// codec opens the file it yields.
#pragma once

#include "atil/file_specifier.h"

namespace Atil {

// Thread-safety: as the implementing class states.
class FileSpecifierProvider {
 public:
  virtual ~FileSpecifierProvider() = default;
  virtual const FileSpecifier& fileSpecifier() const = 0;
};

}  // namespace Atil
