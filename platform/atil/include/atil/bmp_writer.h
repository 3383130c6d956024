// Writes uncompressed 24-bit BMP files, as the host makes them for its own
// temporary images.
#pragma once

#include <cstdint>
#include <string>

namespace atil_host {

// Writes `width` x `height` pixels (RGBA, top row first, no padding; alpha is
// dropped) as a 24-bit BMP with rows stored bottom-up, or top-down when
// `topDown` is set (negative height in the header). Creates or overwrites the
// file; true when the whole file was written. False for sizes of 0 or less,
// a null buffer or any write failure (a partial file may remain).
bool writeBmp24(const std::wstring& path, std::int32_t width, std::int32_t height,
                const std::uint8_t* rgbaTopDown, bool topDown = false);

}  // namespace atil_host
