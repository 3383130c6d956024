// Turns a writer's ImageSpec into a file header, with a readable message for
// every image description the format cannot hold.
#pragma once

#include "sidfile/sid_writer.h"
#include "sidformat/sid_header.h"

#include <string>

namespace sidfile {

// Fills every header field the ImageSpec decides (kind, size, bands, type, tile
// size, levels, geo, WKT, range, pattern); index fields stay zero.
bool headerFromSpec(const ImageSpec& spec, sidformat::Kind kind, const std::string& pattern,
                    sidformat::Header* header, std::string* error);

// Stores `message` in *error when error is non-null; returns false.
bool fail(std::string* error, const std::string& message);

}  // namespace sidfile
