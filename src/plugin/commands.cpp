// The commands' entry points. Import and the diagnostic listing are not part
// of the plug-in yet; each says so in one line.
#include "plugin/commands.h"

#include "arx/acut_printf.h"

void mrsidImportCommand() {
  acutPrintf(L"\nVeltrane: MRSIDIMPORT is not available in this version; use -IMAGEATTACH for .sid files.");
}

void sidDebugCommand() { acutPrintf(L"\nVeltrane: SIDDEBUG is not available in this version."); }
