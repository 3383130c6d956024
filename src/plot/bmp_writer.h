// The plot tiles' bitmap writer: RGBA pixels as an uncompressed 24-bit BMP.
//
// Thread safety: safe to call from several threads at once for different
// paths; calls share no state.
#pragma once

#include <cstdint>
#include <string>

// Writes `width` x `height` RGBA pixels (rows top down, no padding) to a new
// file at `path`: file header, 40-byte information header, 24 bits a pixel
// as blue, green, red (alpha dropped), rows padded with zeros to a multiple
// of 4 bytes and stored bottom-up. The file is created new, readable and
// writable by its owner only; a name that exists already (a file, a link,
// anything) is a failure and is left untouched. False on any failure, with
// no file of this call left behind; never throws. `failure`, when given,
// tells why.
enum class BmpWriteFailure {
  kNone,       // written
  kInvalid,    // no pixels, no path, or too large for the format
  kNameTaken,  // something exists at the path already
  kWrite,      // the file could not be created or written (a full disk, an unwritable folder)
};
bool writeBmp24(const std::wstring& path, const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                BmpWriteFailure* failure = nullptr);
