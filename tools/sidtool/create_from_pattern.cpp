// create --pattern NAME --size WxH [--bands N] [--type T] [--geo ...] [--wkt FILE] [--store] OUT.sid
#include "commands.h"

#include "arguments.h"
#include "sidfile/sid_writer.h"
#include "sidformat/image_limits.h"
#include "tool_error.h"
#include "wide_text.h"

#include <fstream>
#include <sstream>
#include <string>

namespace sidtool {

namespace {

// Matches the name exactly, case included, so UINT8 is refused with the list of accepted names.
LTIDataType typeFromName(const std::string& name) {
  static const std::pair<const char*, LTIDataType> kTypes[] = {
      {"uint8", LTI_DATATYPE_UINT8},     {"sint8", LTI_DATATYPE_SINT8},
      {"uint16", LTI_DATATYPE_UINT16},   {"sint16", LTI_DATATYPE_SINT16},
      {"uint32", LTI_DATATYPE_UINT32},   {"sint32", LTI_DATATYPE_SINT32},
      {"float32", LTI_DATATYPE_FLOAT32}, {"float64", LTI_DATATYPE_FLOAT64}};
  for (const auto& [text, type] : kTypes) {
    if (name == text) return type;
  }
  throw UsageError("--type must be uint8, sint8, uint16, sint16, uint32, sint32, float32 or float64, not \"" + name +
                   "\"");
}

std::string readText(const std::string& path) {
  std::ifstream in(widetext::fileSystemPathFromUtf8(path), std::ios::binary);
  if (!in) throw ToolError("cannot read the WKT file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // Trailing line ends are dropped so that a file ending in a newline gives the same WKT as one
  // without; line breaks inside the text stay.
  std::string wkt = text.str();
  while (!wkt.empty() && (wkt.back() == '\n' || wkt.back() == '\r')) wkt.pop_back();
  return wkt;
}

}  // namespace

// Walks the arguments once, filling spec and the flags, and calls a writer after the loop, so a
// usage error is thrown before any output is attempted. Options may stand before or after the
// output name, and a repeated option keeps its last value.
void createFromPattern(const std::vector<std::string>& args) {
  std::string pattern, output;
  bool store = false, sized = false;
  sidfile::ImageSpec spec;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns the argument after the current option and moves i onto it, so the loop's own ++i
    // then skips it. a is bound to the option's string, not to i, so it still names the option
    // afterwards.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--pattern") {
      pattern = value();
    } else if (a == "--size") {
      const auto size = parseSize(value());
      // Checked on the 64-bit values, since the casts below would otherwise cut off high bits.
      if (size[0] > INT32_MAX || size[1] > INT32_MAX) throw ToolError("the image size is too large");
      spec.width = static_cast<std::int32_t>(size[0]);
      spec.height = static_cast<std::int32_t>(size[1]);
      sized = true;
    } else if (a == "--bands") {
      const std::int64_t bands = parseInteger(value(), "--bands");
      // The file format's own limit, so that no later check refuses a count accepted here.
      if (bands < 1 || bands > sidformat::kMaxBands)
        throw UsageError("--bands must be at least 1 and at most " + std::to_string(sidformat::kMaxBands));
      spec.bands = static_cast<std::uint16_t>(bands);
    } else if (a == "--type") {
      spec.dataType = typeFromName(value());
    } else if (a == "--geo") {
      const auto g = parseGeo(value());
      spec.geo = sidfile::GeoTransform{g[0], g[1], g[2], g[3], g[4], g[5]};
    } else if (a == "--wkt") {
      spec.wkt = readText(value());
    } else if (a == "--store") {
      store = true;
    } else if (a.rfind("--", 0) == 0) {
      // Tested after the known options, so a name starting with -- cannot become the output, while
      // one with a single dash can.
      throw UsageError("unknown option " + a);
    } else if (output.empty()) {
      output = a;
    } else {
      throw UsageError("more than one output file given");
    }
  }
  // sized records that --size was seen; the width and height in spec are not consulted.
  if (pattern.empty() || !sized || output.empty()) throw UsageError("create --pattern needs --size and an output file");

  std::string error;
  const bool ok = store ? sidfile::writeStoredPattern(output, spec, pattern, &error)
                        : sidfile::writeProcedural(output, spec, pattern, &error);
  if (!ok) throw ToolError("cannot create " + output + ": " + error);
}

}  // namespace sidtool
