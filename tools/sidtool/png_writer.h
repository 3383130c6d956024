// An 8-bit PNG written row by row, so memory holds one row at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace sidtool {

// Not thread-safe: one thread writes a file from start to finish.
class PngWriter {
 public:
  // channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA. Throws ToolError.
  PngWriter(const std::string& path, std::uint32_t width, std::uint32_t height, int channels);
  // Removes the file unless finish succeeded.
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // One row of width * channels bytes, top row first. Throws ToolError.
  void writeRow(const std::uint8_t* row);
  // After the last row. Throws ToolError.
  void finish();

 private:
  struct State;
  std::string m_path;              // the output file
  std::unique_ptr<State> m_state;  // libpng's structures and the open file
  bool m_finished = false;         // the file is complete and stays
};

}  // namespace sidtool
