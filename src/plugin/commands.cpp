// MRSIDIMPORT: asks for the file and contains faults; importSidFile does the work.
#include "plugin/commands.h"

#include "image/structured_guard.h"
#include "plugin/import_sid_file.h"
#include "plugin/module_folder.h"
#include "plugin/sid_file_dialog.h"

#include "acutads.h"
#include "gept2d.h"
#include "gept3d.h"

#include <windows.h>

#include <string>

void mrsidImportCommand() {
  std::wstring path;
  if (!askForSidFile(path)) {
    acutPrintf(L"\nMrSID Import: No file selected.");
    return;
  }
  // The decoder library is looked for in the plug-in's own folder.
  SetDllDirectoryW(moduleFolder);
  const DWORD code = guardedCall([&] {
    const int status = importSidFile(path, AcGePoint3d::kOrigin, 1.0, 1.0, 0.0, true);
    if (status != 0) acutPrintf(L"\nMrSID Import: Failed with error code %d.", status);
  });
  if (code != 0)
    acutPrintf(L"\nMrSID Import: CRASH (exception 0x%08X). Ensure MrSID SDK DLLs are present.",
               static_cast<unsigned>(code));
}
