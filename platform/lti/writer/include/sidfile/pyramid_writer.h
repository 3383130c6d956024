// Streams full-resolution rows into a stored .sid file: each level's tiles are
// compressed and written as soon as a tile row is complete, and the rows of
// the next level are averaged on the way, so memory holds one tile row per
// level whatever the image size.
#pragma once

#include "sidfile/sid_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace sidfile {

// Not thread-safe: one thread feeds a writer from create to finish.
class PyramidWriter {
 public:
  // Starts the file. A dynamic range in `spec` reserves its place; setRange
  // may still change its values before finish.
  static std::unique_ptr<PyramidWriter> create(const std::string& path, const ImageSpec& spec, std::string* error);
  // Removes the file unless finish succeeded.
  ~PyramidWriter();
  PyramidWriter(const PyramidWriter&) = delete;
  PyramidWriter& operator=(const PyramidWriter&) = delete;

  // The next `rows` rows, band-interleaved by pixel.
  bool addInterleavedRows(const void* pixels, std::int32_t rows, std::string* error);
  // The next `rows` rows given band by band: planes[b] holds rows x width samples.
  bool addPlanarRows(const void* const* planes, std::int32_t rows, std::string* error);
  // Replaces the reserved dynamic range (one value per band each).
  bool setRange(const std::vector<double>& min, const std::vector<double>& max, std::string* error);
  // After the last row: writes the remaining tiles, the index and the final header.
  bool finish(std::string* error);

 private:
  class Impl;
  explicit PyramidWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;  // the state of the file being written
};

}  // namespace sidfile
