// Area-averaging reduction of RGBA pixels by a whole factor.
#pragma once

#include <cstdint>
#include <memory>

// Reduces `width` x `height` RGBA pixels (rows top down) by `factor` on both
// axes: each output pixel is the rounded mean of the factor x factor block it
// covers, blocks at the right and bottom edges averaging only the pixels
// they hold. The result is ceil(width / factor) x ceil(height / factor).
// Null when a size is not positive, the factor is below 1 or the result
// cannot be allocated.
std::unique_ptr<std::uint8_t[]> boxReduceRgba(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                                              std::int32_t factor, std::int32_t* outWidth, std::int32_t* outHeight);
