// sidebyside [--crop X,Y,W,H] OUT.png PICTURE.png CAPTION PICTURE.png CAPTION [...]
//
// Places the pictures next to each other, left to right and top-aligned, each
// under its caption, on a white sheet, and writes them as one PNG: a before
// and an after read at a glance. --crop takes the same rectangle of every
// picture first (for a small excerpt that keeps the pixels as they are).
#include "caption_font.h"
#include "picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: sidebyside [--crop X,Y,W,H] OUT.png PICTURE.png CAPTION PICTURE.png CAPTION [...]\n";

constexpr int kMargin = 12;               // white border around the sheet
constexpr int kGap = 16;                  // white between neighbouring pictures
constexpr std::uint8_t kSheet = 255;      // the sheet's grey level
constexpr std::uint8_t kInk = 32;         // the captions' grey level

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;  // upper-left corner and size, pixels
};

struct Panel {
  sidebyside::Picture picture;  // as it is placed
  std::string caption;          // the line above it
};

int parseInt(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || value < -1000000 || value > 1000000) {
    throw UsageError("--crop takes four integers X,Y,W,H, not \"" + text + "\"");
  }
  return static_cast<int>(value);
}

Rect parseCrop(const std::string& text) {
  std::vector<int> values;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    values.push_back(parseInt(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != 4 || values[2] < 1 || values[3] < 1) {
    throw UsageError("--crop takes X,Y,W,H with a positive width and height");
  }
  return {values[0], values[1], values[2], values[3]};
}

// The largest caption scale at which every caption fits above its picture.
int captionScale(const std::vector<Panel>& panels) {
  for (int scale = 3; scale > 1; --scale) {
    bool fits = true;
    for (const Panel& p : panels) fits = fits && sidebyside::captionWidth(p.caption, scale) <= p.picture.width;
    if (fits) return scale;
  }
  return 1;
}

sidebyside::Picture compose(const std::vector<Panel>& panels) {
  const int scale = captionScale(panels);
  const int captionBand = sidebyside::captionHeight(scale) + 2 * scale + 4;
  int width = 2 * kMargin - kGap, tallest = 0;
  for (const Panel& p : panels) {
    width += p.picture.width + kGap;
    tallest = std::max(tallest, p.picture.height);
  }
  sidebyside::Picture sheet(width, 2 * kMargin + captionBand + tallest, kSheet);
  int x = kMargin;
  for (const Panel& p : panels) {
    sidebyside::drawCaption(p.caption, x, kMargin, scale, kInk, &sheet);
    sidebyside::paste(p.picture, x, kMargin + captionBand, &sheet);
    x += p.picture.width + kGap;
  }
  return sheet;
}

int run(std::vector<std::string> args) {
  std::optional<Rect> cropRect;
  if (!args.empty() && args[0] == "--crop") {
    if (args.size() < 2) throw UsageError("--crop needs X,Y,W,H");
    cropRect = parseCrop(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 5 || args.size() % 2 == 0) {
    throw UsageError("give the output and at least two pictures, each followed by its caption");
  }
  std::vector<Panel> panels;
  for (size_t i = 1; i < args.size(); i += 2) {
    sidebyside::Picture picture = sidebyside::readPng(args[i]);
    if (cropRect) picture = sidebyside::crop(picture, cropRect->x, cropRect->y, cropRect->w, cropRect->h);
    panels.push_back({std::move(picture), args[i + 1]});
  }
  long long width = 0;
  for (const Panel& p : panels) width += p.picture.width + kGap;
  if (width > 200000) throw std::runtime_error("the pictures side by side would be too wide");
  sidebyside::writePng(compose(panels), args[0]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sidebyside: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sidebyside: %s\n", e.what());
    return 1;
  }
}
