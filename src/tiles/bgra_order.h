// The byte order of a composed picture: each source pixel's R, G, B, A
// stored as B, G, R, A, the order the host's pictures take.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `bytes` bytes (whole pixels) of R, G, B, A pixels at `rgba` to
// `bgra` as B, G, R, A. The two ranges do not overlap. Thread safety: a pure
// function; the fastest form for this processor is chosen once.
void rgbaRowToBgra(const std::uint8_t* rgba, std::uint8_t* bgra, std::size_t bytes);
