// 2 x 2 averaging, which builds each pyramid level from the one above.
#pragma once

#include <cstdint>

namespace sidformat {

// Averages a pair of rows of one band into a row of the next level:
// dst[i] is the mean of the (up to) four samples a[2i], a[2i+1], b[2i],
// b[2i+1] that exist. `b` is null when `a` is a last, unpaired row; the last
// column is unpaired when srcWidth is odd. The mean is taken in double;
// integer types round half up. dst holds ceil(srcWidth / 2) samples.
void averageRows(int dataType, const std::uint8_t* a, const std::uint8_t* b, std::int32_t srcWidth,
                 std::uint8_t* dst);

}  // namespace sidformat
