// The import command's entry point. Import is not part of the plug-in yet; it says so in one line.
#include "plugin/commands.h"

#include "arx/acut_printf.h"

void mrsidImportCommand() {
  acutPrintf(L"\nVeltrane: MRSIDIMPORT is not available in this version; use -IMAGEATTACH for .sid files.");
}
