// The deep-zoom main loop: one restartable 150 ms host timer. View changes
// restart it, so a burst of changes gives one refresh 150 ms after the last;
// it re-arms itself while a renderer awaits a tile (polling every 10 ms, the
// platform's shortest interval, with a second timer that polls half an
// interval after each of its polls) or has a host-visibility change to apply.
//
// Thread safety: main thread only (the host dispatches the timer there); the
// view-change count and the pending flag are atomics.
#pragma once

// Starts the timer state afresh at load: a plug-in loaded again may arm it.
void resetRefreshTimer();
// A view changed: counted, and the timer restarted.
void noteViewChange();
// A refresh that is not a view change (an image's adjustments changed).
void requestRefresh();
// A full refresh of every session is needed although the view did not change
// (an image moved or was erased).
void requestViewRefresh();
// The debounce of view changes, in milliseconds.
inline constexpr unsigned kRefreshIntervalMs = 150;

// (Re)arms the one-shot timer, by default at the debounce.
void restartRefreshTimer(unsigned interval = kRefreshIntervalMs);
// Unload: no timer runs now or ever again until the next load.
void disarmRefreshTimer();
// The refresh run at the end of every command.
void refreshAfterCommand();
// The timer procedure's work, callable by tests without the message loop.
void runRefreshTimer();
// The id of the armed timer, 0 when idle.
unsigned long long refreshTimerArmed();
