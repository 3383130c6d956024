// veltrane-host [--plugin PATH] [--screen WxH] [--virtual-clock] [SCRIPT]
//
// The simulated CAD program: reads commands from SCRIPT (or standard input)
// and prints its command line on standard output.
#include "arguments.h"
#include "acutads.h"
#include "arx/host_applications.h"
#include "arx/host_documents.h"
#include "arx/host_views.h"
#include "dialog_answers.h"
#include "message_loop.h"
#include "render/plot_page.h"
#include "shell.h"
#include "wide_text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr, "usage: veltrane-host [--plugin PATH] [--screen WxH] [--virtual-clock] [SCRIPT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The command line is written byte for byte as on POSIX: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::string plugin, script;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (argument == "--screen" && i + 1 < argc) {
      int width = 0, height = 0;
      char extra = 0;
      if (std::sscanf(argv[++i], "%dx%d%c", &width, &height, &extra) != 2 || width <= 0 || height <= 0)
        return usage();
      // The screen is drawn as a page is plotted, within the same bound.
      if (width > render::kMaxPageSide || height > render::kMaxPageSide) {
        std::fprintf(stderr, "veltrane-host: --screen is at most %d x %d pixels\n", render::kMaxPageSide,
                     render::kMaxPageSide);
        return 2;
      }
      arx_host::setScreenSize({width, height});
    } else if (argument == "--virtual-clock") {
      // Time passes only in WAIT and in interactive steps: runs are repeatable.
      host::useVirtualClock();
    } else if (!argument.empty() && argument[0] != '-' && script.empty()) {
      script = argument;
    } else {
      return usage();
    }
  }

  std::ifstream file;
  if (!script.empty()) {
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "veltrane-host: cannot read %s\n", script.c_str());
      return 1;
    }
  }
  std::istream& input = script.empty() ? std::cin : file;

  // The real program's discipline: drawings change only under a write lock.
  arx_host::setLockRulesEnforced(true);
  host::answerDialogsFromQueue();
  host::Shell shell;
  if (!plugin.empty()) shell.runLine(L"ARX LOAD " + widetext::fromUtf8(plugin));
  std::string line;
  while (std::getline(input, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    shell.runLine(widetext::fromUtf8(line));
  }
  // Leaving the program closes the drawings and unloads the applications.
  arx_host::closeAllDocuments();
  arx_host::unloadAllApplications();
  acutPrintf(L"\n");
  return 0;
}
