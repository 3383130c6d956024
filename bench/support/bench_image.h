// A stored 16384 x 16384 RGB .sid image, made once per benchmark run in a
// private folder and removed at exit.
#pragma once

#include "sidfile/sid_writer.h"
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

constexpr int kBenchImageSize = 16384;

class StoredBenchImage {
 public:
  StoredBenchImage() {
    sidfile::ImageSpec spec;
    spec.width = kBenchImageSize;
    spec.height = kBenchImageSize;
    spec.bands = 3;
    std::string error;
    if (!sidfile::writeStoredPattern(path().string(), spec, "rings", &error)) {
      std::fprintf(stderr, "cannot make the benchmark image: %s\n", error.c_str());
      std::exit(1);
    }
  }
  std::filesystem::path path() const { return m_folder.path() / "bench.sid"; }

 private:
  testsupport::TempDir m_folder;  // private folder holding the image
};

inline const StoredBenchImage& storedBenchImage() {
  static StoredBenchImage instance;
  return instance;
}

}  // namespace benchsupport
