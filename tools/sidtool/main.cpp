// sidtool: makes, describes and decodes .sid files.
#include "commands.h"
#include "tool_error.h"
#include "wide_text.h"

#ifndef SIDTOOL_WITHOUT_GDAL
#include <gdal.h>
#endif
#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Adjacent string literals join into one text, so the preprocessor can swap the lines on image
// input: PNG only in a build without GDAL, whatever GDAL reads otherwise.
constexpr const char* kUsage =
    "usage:\n"
#ifdef SIDTOOL_WITHOUT_GDAL
    "  sidtool create INPUT.png OUT.sid\n"
    "      a PNG image, as 8-bit samples with the neutral placement\n"
#else
    "  sidtool create INPUT OUT.sid\n"
    "      any image GDAL reads (a NetCDF variable as NETCDF:file.cdf:VAR), georeference and WKT kept\n"
#endif
    "  sidtool create --pattern gradient|checker|rings|noise --size WxH [--bands N]\n"
    "                 [--type uint8|sint8|uint16|sint16|uint32|sint32|float32|float64]\n"
    "                 [--geo X,Y,XRes,YRes,XRot,YRot] [--wkt FILE] [--store] OUT.sid\n"
    "      a procedural image (up to 400000 x 400000), or with --store a stored pyramid of the pattern\n"
    "  sidtool info FILE\n"
    "  sidtool extract FILE x y w h mag OUT.png\n"
    "      decodes the full-resolution rectangle (x, y, w, h) at magnification mag (0 < mag <= 1)\n"
    "  sidtool view FILE.sid x y w h mag [scale] OUT.sidv\n"
    "      writes a view file showing that rectangle, decoded at mag and presented at scale\n";

// Picks the command by its first argument and returns 0 whenever that command returns. Failures
// leave as exceptions, which main turns into exit statuses.
int run(const std::vector<std::string>& args) {
  if (args.empty()) throw sidtool::UsageError("no command given");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "create") {
    // Searching backwards from position 0 can match only at the very start, so "--pattern" takes
    // this branch and "a--b.png" does not.
    if (!rest.empty() && rest[0].rfind("--", 0) == 0) {
      sidtool::createFromPattern(rest);
    } else if (rest.size() == 2) {
      sidtool::createFromImage(rest[0], rest[1]);
    } else {
      throw sidtool::UsageError("create takes INPUT OUT.sid, or --pattern and its options");
    }
  } else if (command == "info") {
    if (rest.size() != 1) throw sidtool::UsageError("info takes one file");
    sidtool::info(rest[0]);
  } else if (command == "extract") {
    sidtool::extract(rest);
  } else if (command == "view") {
    sidtool::view(rest);
  } else if (command == "-h" || command == "--help" || command == "help") {
    // Help that was asked for goes to stdout with status 0; after a usage error the same text goes
    // to stderr with status 2.
    std::fputs(kUsage, stdout);
  } else {
    throw sidtool::UsageError("unknown command \"" + command + "\"");
  }
  return 0;
}

// The arguments in UTF-8: on Windows from the wide command line, since the
// narrow one is in the code page and loses what it cannot show.
std::vector<std::string> utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Starts at 1 to skip the program's name. If the split failed, the list stays empty and run
  // reports that no command was given.
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(widetext::toUtf8(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  return arguments;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Reports are written byte for byte as on POSIX: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  int status = 0;
  try {
    // The arguments are converted inside the try block, so an exception thrown there is reported
    // like one from a command.
    status = run(utf8Arguments(argc, argv));
  } catch (const sidtool::UsageError& e) {
    // UsageError needs its handler ahead of the general one, which would otherwise catch it too
    // and end with status 1 and no usage text.
    std::fprintf(stderr, "sidtool: %s\n%s", e.what(), kUsage);
    status = 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sidtool: %s\n", e.what());
    status = 1;
  }
#ifndef SIDTOOL_WITHOUT_GDAL
  // Runs after success and failure alike, once the objects local to run have been destroyed.
  GDALDestroy();
#endif
  return status;
}
