// The plot-type commands: those whose runs plot or publish, each with the
// bit of "BACKGROUNDPLOT" that sends it to the background. Pure; no host calls.
//
// Thread safety: free functions of their arguments.
#pragma once

// The "BACKGROUNDPLOT" bit of a plot-type command (1 plotting, 2 publishing)
// or 0 for any other command. Names compare without regard to case, after
// one leading "-" is skipped. Null counts as no plot command.
int plotCommandBit(const wchar_t* globalName);

// Whether a command's name, as typed, is a publish that may go on in the
// background: "PUBLISH", "PUBLISHCOLLECTION" or "QUICKPUBLISH" without a
// leading "-" (the dash forms always finish in the foreground).
bool isBackgroundPublishCommand(const wchar_t* globalName);
