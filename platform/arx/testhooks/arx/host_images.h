// The host's copies of raster images and how they are made.
//
// AcDbRasterImageDef::load reads its file through the imaging library's host
// image loading (atil/host_image_loader.h): the registered codecs are asked
// in order to recognise the file, the first that does opens it, and frame 0
// is read row by row. The copy is kept as R, G, B, A whatever the frame's
// data model (an 8-bit grey frame becomes opaque grey pixels).
// Thread-safety: main thread only; a HostImage is immutable once made and
// may be read from any thread.
#pragma once

#include "acadstrc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AcDbRasterImageDef;

namespace arx_host {

// Pixels as the host keeps them: R, G, B, A bytes, rows top to bottom.
struct HostImage {
  int width = 0;                       // pixels
  int height = 0;                      // pixels
  std::vector<std::uint8_t> pixels;    // width * height * 4 bytes
  std::wstring path;                   // the file that was read
};

// The outcome of a load. Thread-safety: a plain value.
struct LoadResult {
  Acad::ErrorStatus status = Acad::eOk;    // eOk with an image; else why it failed
  std::shared_ptr<const HostImage> image;  // the copy, when eOk
};

// Loads the first of `candidatePaths` that names an existing file.
// eFileNotFound when none does; eOutOfMemory when the copy cannot be made;
// eFileAccessErr when the file cannot be read, no codec recognises it, or
// its codec fails on it.
LoadResult loadImageFile(const std::vector<std::wstring>& candidatePaths);

// The host copy of a definition; null while it is not loaded.
std::shared_ptr<const HostImage> hostImage(const AcDbRasterImageDef* definition);

}  // namespace arx_host
