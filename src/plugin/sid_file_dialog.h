// The open-file dialog that asks for a .sid file (MRSIDIMPORT, MRSIDINFO).
#pragma once

#include <string>

// Shows the dialog; true with the chosen full path, false when the user
// cancelled or the dialog failed. Main thread only.
bool askForSidFile(std::wstring& path);
