// Writes a fuzz input as a file in a target's private folder, every "$DIR/"
// in it standing for that folder, so that seeds can name the files the
// target prepared there. Shared by the targets that read files by path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzinput {

// `folder`/`name` holding the input; false when it cannot be written.
inline bool writeInputFile(const std::filesystem::path& folder, const char* name, const std::uint8_t* data,
                           std::size_t size, std::filesystem::path& written) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string prefix = folder.string() + "/";
  for (std::size_t at = text.find("$DIR/"); at != std::string::npos; at = text.find("$DIR/", at + prefix.size()))
    text.replace(at, 5, prefix);
  written = folder / name;
  std::FILE* file = std::fopen(written.c_str(), "wb");
  if (file == nullptr) return false;
  const bool complete = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && complete;
}

}  // namespace fuzzinput
