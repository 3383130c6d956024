// Commands that change only what the screen shows: while one runs, deep
// zoom may keep the host's image hidden under its detail; every other
// command sees, and may change, the image as the user left it.
//
// Thread safety: a pure function.
#pragma once

#include <string_view>

// True for the view commands (zoom, pan, redraw, regen, switching between
// paper and model space), in any case, with or without the leading
// apostrophe of a transparent call, the underscore of an untranslated name
// or the dash of the command-line form.
bool changesViewOnly(std::wstring_view commandName);
