// The .sidv view file: a small text file that stands for a rectangle of a
// .sid image at a chosen resolution.
//
//   MRSIDVIEW 2            (or MRSIDVIEW 1; the rest of the line is ignored)
//   /path/to/image.sid     (UTF-8, used as written)
//   x y width height magnification [scale]   (version 2 only: scale)
//
// Only the first 4095 bytes are read.
#pragma once

#include <cstdint>
#include <string>

struct ViewFile {
  std::wstring sidPath;        // the .sid file the view shows
  int32_t x = 0;               // left column in full-resolution pixels
  int32_t y = 0;               // top row in full-resolution pixels
  int32_t width = 0;           // view width in full-resolution pixels
  int32_t height = 0;          // view height in full-resolution pixels
  double magnification = 1.0;  // magnification at which the view's pixels are decoded
  double scale = 1.0;          // presented frame size relative to the view (version 1: the magnification)
};

// True when `path` names an acceptable view file, with `view` filled. On false
// the fields of `view` may hold partly parsed values and mean nothing. Never prints.
bool parseViewFile(const std::wstring& path, ViewFile& view);

// Parses view-file text that has already been read (at most 4095 bytes are looked at).
bool parseViewText(const char* data, std::size_t size, ViewFile& view);

// True when the extension after the last '.' of `path` is ".sidv", in any case.
bool hasViewFileExtension(const std::wstring& path);
