// A .sid file opened through the decoder library's reader.
#pragma once

#include "lti/lti_dsdk.h"

#include <memory>
#include <string>

namespace sidtool {

struct ReaderRelease {
  void operator()(LizardTech::MrSIDImageReader* reader) const { reader->release(); }
};
using ReaderPtr = std::unique_ptr<LizardTech::MrSIDImageReader, ReaderRelease>;

// Opens `path`; throws ToolError with the decoder's status when it cannot.
ReaderPtr openWithDecoder(const std::string& path);

// The path as the decoder's wide file spec expects it (UTF-8 to UTF-32).
std::wstring toWide(const std::string& path);

}  // namespace sidtool
