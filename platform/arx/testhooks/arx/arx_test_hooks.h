// Test hooks of the host SDK stand-in: drive and observe the host from tests.
// Never included by the plug-in.
#pragma once

#include <string>
#include <vector>

namespace arx_test {

// The command line's lines since the last clear, oldest first; a partly
// written last line is included. Messages that begin with a newline therefore
// show up as an empty line before them when nothing preceded them.
std::vector<std::wstring> commandLineLines();
void clearCommandLine();
// Whether command-line output is copied to standard output (on by default).
void setCommandLineEcho(bool echo);

}  // namespace arx_test
