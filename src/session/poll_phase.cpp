#include "session/poll_phase.h"

unsigned secondPollInterval(std::uint32_t tick, std::uint32_t refreshTick, unsigned interval) {
  if (interval < 2) return interval;
  const std::uint32_t period = interval, half = interval / 2;
  const std::uint32_t phase = (tick - refreshTick) % period;  // unsigned: right across the wrap
  return phase < half ? interval + (half - phase) : interval;
}
