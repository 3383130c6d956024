/*
 * Loads an image from a list of candidate paths and returns it as four-channel pixels with a host
 * error status. loadImageFile has the atil_host loader fill a frame, translates its status and, on
 * success alone, converts the frame with toRgba.
 */
#include "arx/host_images.h"

#include "atil/host_image_loader.h"

#include <new>

namespace arx_host {

namespace {

Acad::ErrorStatus errorStatusOf(atil_host::LoadStatus status) {
  switch (status) {
    case atil_host::LoadStatus::kOk: return Acad::eOk;
    case atil_host::LoadStatus::kFileNotFound: return Acad::eFileNotFound;
    case atil_host::LoadStatus::kOutOfMemory: return Acad::eOutOfMemory;
    // Loader results without a counterpart above are reported as a general file access error.
    default: return Acad::eFileAccessErr;
  }
}

// The host keeps colour: a grey frame becomes opaque grey RGBA.
std::shared_ptr<HostImage> toRgba(const atil_host::HostImage& frame) {
  auto copy = std::make_shared<HostImage>();
  copy->width = frame.width;
  copy->height = frame.height;
  copy->path = frame.path;
  // Both sides are widened before the product. A 2 by 3 frame gives count 6 and a 24-byte buffer.
  const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  copy->pixels.resize(count * 4);
  const std::uint8_t* from = frame.pixels.get();
  if (frame.model == atil_host::PixelModel::kRgba32) {
    copy->pixels.assign(from, from + count * 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* to = copy->pixels.data() + i * 4;
      to[0] = to[1] = to[2] = from[i];
      to[3] = 255;
    }
  }
  return copy;
}

}  // namespace

LoadResult loadImageFile(const std::vector<std::wstring>& candidatePaths) {
  LoadResult result;
  atil_host::HostImage frame;
  atil_host::LoadStatus status = atil_host::loadHostImage(candidatePaths, frame);
  result.status = errorStatusOf(status);
  if (status != atil_host::LoadStatus::kOk) return result;
  // The copy can run out of memory after a successful load, so the kOk status set above has to be
  // replaced.
  try {
    result.image = toRgba(frame);
  } catch (const std::bad_alloc&) {
    result.status = Acad::eOutOfMemory;
  }
  return result;
}

}  // namespace arx_host
