// Writing a canvas as a PNG file.
#pragma once

#include "canvas.h"

#include <string>

namespace render {

// Writes 8-bit RGB; creates or overwrites the file. False when it cannot be written.
bool writePng(const std::string& path, const Canvas& canvas);

}  // namespace render
