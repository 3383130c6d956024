// The phase of the two polls. While tiles are awaited the refresh timer
// polls every `interval` ms, the platform's shortest, and a second timer
// polls half an interval after each of its polls: detail then shows on
// average a quarter of an interval after its decode ends, not half.
//
// Pure computation; thread safety: none needed.
#pragma once

#include <cstdint>

// The next interval of one of the two polling timers, from its call at tick
// count `tick` and the other's last call at `otherTick`. It is `interval`;
// when this call came less than half an interval after the other's, it is
// lengthened by what the call came early, so that the two fall half an
// interval apart again. No timer runs sooner than `interval`, so a call that
// came late is not made later still: the other timer, which then comes early
// after it, mends the phase. The tick counts wrap as the platform's 32-bit
// one does.
unsigned pollInterval(std::uint32_t tick, std::uint32_t otherTick, unsigned interval);
