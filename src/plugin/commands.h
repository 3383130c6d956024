// The plug-in's commands, in the group "MrSIDCommands". Each contains what
// escapes it: no exception or fault reaches the host.
#pragma once

// MRSIDIMPORT: brings a .sid file into the current drawing.
void mrsidImportCommand();
// SIDDEBUG: lists the drawing's image definitions and raster images.
void sidDebugCommand();
// MRSIDINFO: describes a .sid file for whoever aligns it.
void mrsidInfoCommand();
