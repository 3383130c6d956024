// The common dialogs: the open-file dialog.
#pragma once

#include "os/open_file_dialog.h"
