// Area-averaging reduction of an RGBA picture to a smaller size of any
// proportion (the plot tiles' surplus over their bitmap size).
//
// Thread safety: a pure function of its buffers.
#pragma once

#include <cstdint>

// Reduces `src` (sw x sh RGBA pixels, rows top down) into `dst` (dw x dh):
// output column j averages source columns trunc(sw / dw j) up to
// max(x0 + 1, min(ceil(sw / dw (j + 1)), sw)) - 1, rows likewise, each
// channel rounded as (sum + n / 2) / n. For dw < sw and dh < sh; any size
// that is not positive, or a destination not smaller, does nothing. Throws
// std::bad_alloc when its span tables cannot be allocated.
void boxDownsample(const std::uint8_t* src, std::int32_t sw, std::int32_t sh, std::uint8_t* dst, std::int32_t dw,
                   std::int32_t dh);
