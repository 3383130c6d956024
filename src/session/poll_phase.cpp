#include "session/poll_phase.h"

unsigned pollInterval(std::uint32_t tick, std::uint32_t otherTick, unsigned interval) {
  if (interval < 2) return interval;
  const std::uint32_t period = interval, half = interval / 2;
  const std::uint32_t phase = (tick - otherTick) % period;  // unsigned: right across the wrap
  return phase < half ? interval + (half - phase) : interval;
}
