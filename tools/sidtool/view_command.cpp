// view FILE.sid x y w h mag [scale] OUT.sidv: writes a view file that shows a
// rectangle of FILE.sid (version 1 without a scale, version 2 with one). It
// refuses, as the plug-in's codec would, a view the codec cannot open: an
// image the decoder does not open, a corner outside the image, a view file
// not named .sidv or too long for the codec to read whole.
#include "arguments.h"
#include "commands.h"
#include "decoder_image.h"
#include "tool_error.h"
#include "wide_text.h"

#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace sidtool {

namespace {

constexpr size_t kMaxViewBytes = 4095;  // the codec reads no further

bool hasViewExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.size() - dot != 5) return false;
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".sidv";
}

}  // namespace

void view(const std::vector<std::string>& args) {
  if (args.size() != 7 && args.size() != 8) throw UsageError("view takes FILE.sid x y w h mag [scale] OUT.sidv");
  const bool scaled = args.size() == 8;
  const std::int64_t x = parseInteger(args[1], "x"), y = parseInteger(args[2], "y");
  const std::int64_t w = parseInteger(args[3], "w"), h = parseInteger(args[4], "h");
  const double mag = parseDouble(args[5], "mag");
  const double scale = scaled ? parseDouble(args[6], "scale") : mag;
  if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX) throw UsageError("x and y must be between 0 and 2147483647");
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) throw UsageError("w and h must be between 1 and 2147483647");
  if (!(mag > 0 && mag <= 1)) throw UsageError("mag must be above 0 and at most 1");
  if (!(scale > 0 && scale <= 1)) throw UsageError("scale must be above 0 and at most 1");

  // The view names its image as written; an absolute path keeps it valid wherever the view is read.
  const std::filesystem::path imagePath =
      std::filesystem::absolute(widetext::fileSystemPathFromUtf8(args[0])).lexically_normal();
  const std::u8string utf8 = imagePath.u8string();  // the file holds UTF-8 on every platform
  const std::string image(utf8.begin(), utf8.end());
  if (image.find('\n') != std::string::npos || image.find('\r') != std::string::npos)
    throw ToolError("the image path cannot hold a line break");
  if (!std::filesystem::is_regular_file(imagePath)) throw ToolError("no such file: " + args[0]);
  const std::string& out = args.back();
  if (!hasViewExtension(out)) throw UsageError("the view file must be named .sidv, not \"" + out + "\"");
  {
    const ReaderPtr reader = openWithDecoder(image);  // refuses what is no .sid file
    if (x >= reader->getWidth() || y >= reader->getHeight())
      throw ToolError("the corner (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                      std::to_string(reader->getWidth()) + " x " + std::to_string(reader->getHeight()) + " image");
  }

  char numbers[160];
  if (scaled)
    std::snprintf(numbers, sizeof numbers, "%lld %lld %lld %lld %.17g %.17g\n", static_cast<long long>(x),
                  static_cast<long long>(y), static_cast<long long>(w), static_cast<long long>(h), mag, scale);
  else
    std::snprintf(numbers, sizeof numbers, "%lld %lld %lld %lld %.17g\n", static_cast<long long>(x),
                  static_cast<long long>(y), static_cast<long long>(w), static_cast<long long>(h), mag);
  const std::string text = std::string(scaled ? "MRSIDVIEW 2\n" : "MRSIDVIEW 1\n") + image + '\n' + numbers;
  if (text.size() > kMaxViewBytes) throw ToolError("the image path is too long for a view file");
  std::ofstream file(widetext::fileSystemPathFromUtf8(out), std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) throw ToolError("cannot write " + out);
}

}  // namespace sidtool
