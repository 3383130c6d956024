// The plug-in's commands, in the group "MrSIDCommands".
#pragma once

// MRSIDIMPORT: brings a .sid file into the current drawing.
void mrsidImportCommand();
// SIDDEBUG: lists the drawing's image definitions and raster images.
void sidDebugCommand();
