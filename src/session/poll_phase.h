// The phase of the second poll. While tiles are awaited the refresh timer
// polls every `interval` ms, the platform's shortest, and a second timer
// polls half an interval after each of its polls: detail then shows on
// average a quarter of an interval after its decode ends, not half.
//
// Pure computation; thread safety: none needed.
#pragma once

#include <cstdint>

// The second poll's next interval, from its call at tick count `tick` and
// the refresh timer's last call at `refreshTick`. It is `interval`; when
// this call came less than half an interval after the refresh timer's, it is
// lengthened by what the call came early, so that the two fall apart again.
// A call that came late is not made later still. The tick counts wrap as the
// platform's 32-bit one does.
unsigned secondPollInterval(std::uint32_t tick, std::uint32_t refreshTick, unsigned interval);
