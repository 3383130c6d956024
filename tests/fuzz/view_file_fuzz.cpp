// Fuzzes view files as the host meets them: the input becomes a .sidv file
// that the codec recognises and opens, and an opened file's frame hands out
// a row iterator whose first, middle and last rows are copied. Where a view
// opens, its frame must be the view, clipped to the image and scaled.
//
// The images a view may name are made once, in the target's private folder:
// the text "$DIR/" in the input stands for that folder, so that seeds can
// name them (small.sid, 300 x 200 RGB; grey.sid, 16-bit one band with a
// range; huge.sid, procedural 400000 x 400000).
#include "atil/file_specifier.h"
#include "atil/row_buffer.h"
#include "atil/row_iterator.h"
#include "codec/format_codec.h"
#include "codec/view_file.h"
#include "inputs/input_file.h"
#include "sidfile/sid_writer.h"
#include "temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "view_file_fuzz: %s\n", what);
  std::abort();
}

struct Image {
  const char* name;
  std::int32_t width, height;
};
constexpr Image kImages[] = {{"small.sid", 300, 200}, {"grey.sid", 120, 90}, {"huge.sid", 400000, 400000}};

// Rows are copied only where a strip decodes at most this many pixels of
// the image (the view's magnification, snapped up to a power of two, over the
// rows a strip of the frame covers) and holds at most this many pixels of the
// frame; larger views are opened and measured, not read, so that every run
// stays well under the time-out.
constexpr double kMaxDecodedPixels = 1 << 20;
constexpr double kMaxStripPixels = 1 << 20;

// The private folder (mode 0700) with the images and the current input,
// removed at exit. Used by libFuzzer's one thread.
class Workspace {
 public:
  Workspace() {
    std::string error;
    sidfile::ImageSpec rgb;
    rgb.width = kImages[0].width;
    rgb.height = kImages[0].height;
    rgb.bands = 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 900);
    if (!sidfile::writeStored((m_dir / kImages[0].name).string(), rgb, pixels.data(), &error)) fault(error.c_str());
    sidfile::ImageSpec grey;
    grey.width = kImages[1].width;
    grey.height = kImages[1].height;
    grey.dataType = LTI_DATATYPE_UINT16;
    grey.rangeMin = {100};
    grey.rangeMax = {1100};
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(grey.width) * grey.height);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 13);
    if (!sidfile::writeStored((m_dir / kImages[1].name).string(), grey, samples.data(), &error)) fault(error.c_str());
    sidfile::ImageSpec huge;
    huge.width = kImages[2].width;
    huge.height = kImages[2].height;
    huge.bands = 3;
    if (!sidfile::writeProcedural((m_dir / kImages[2].name).string(), huge, "rings", &error)) fault(error.c_str());
  }

  // Writes the input as view.sidv, "$DIR/" standing for the folder.
  std::wstring writeView(const std::uint8_t* data, std::size_t size) const {
    std::filesystem::path path;
    if (!fuzzinput::writeInputFile(m_dir, "view.sidv", data, size, path)) fault("cannot write the input");
    return path.wstring();
  }
  // The size of the image a view names, if it is one of ours.
  const Image* imageAt(const std::wstring& path) const {
    for (const Image& image : kImages)
      if (path == (m_dir / image.name).wstring()) return &image;
    return nullptr;
  }

 private:
  testsupport::TempDir m_folder;                       // private (mode 0700), removed with everything in it
  const std::filesystem::path& m_dir = m_folder.path();  // where the folder is
};

// Pixels one strip of the frame decodes, at most: a strip's frame rows cover
// clippedH / dispH image rows each, decoded at under twice the magnification.
double decodedPerStrip(double clippedW, double clippedH, double magnification, std::int32_t dispH) {
  const double decodeMag = std::min(1.0, 2 * magnification);
  const double imageRows = std::min(dispH, 256) * clippedH / dispH;
  return clippedW * decodeMag * imageRows * decodeMag;
}

void copyRows(Atil::ReadImageFileFrameInterface& frame, std::int32_t dispW, std::int32_t dispH) {
  std::unique_ptr<Atil::RowIteratorInterface> rows = frame.rowIterator();
  if (!rows) fault("an opened frame gives no row iterator");
  if (rows->rowCount() != dispH || rows->columnCount() != dispW) fault("the iterator's size is not the frame's");
  const std::int32_t rowSize = rows->rowSize();
  const std::int64_t pixelBytes = frame.bitsPerPixel() / 8;
  if (rowSize != static_cast<std::int64_t>(dispW) * pixelBytes) fault("a row is not the frame's width");
  Atil::RowBuffer row(rowSize);
  const std::int32_t wanted[] = {0, dispH / 2, dispH - 1};
  std::int32_t at = 0;
  for (std::int32_t target : wanted) {
    while (at < target) {
      rows->advance();
      ++at;
    }
    rows->copyRow(&row);
  }
  if (rows->advance()) fault("the iterator runs past the last row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace workspace;
  static MrSIDFormatCodec codec;
  const std::wstring path = workspace.writeView(data, size);
  const Atil::FileSpecifier file(path);
  const std::int32_t recognised = codec.recognise(file, nullptr, 0);
  if (recognised != 0 && recognised != 2) fault("recognise answers neither 0 nor 2");
  std::unique_ptr<Atil::ReadImageFileInterface> opened = codec.open(&file);
  if (!opened) return 0;
  if (recognised != 0) fault("a file that opens is not recognised");

  ViewFile view;
  if (!parseViewFile(path, view)) fault("a .sidv file opened without parsing as a view");
  const Image* image = workspace.imageAt(view.sidPath);
  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame = opened->frame(0);
  if (!frame) fault("an opened file has no frame");
  std::int32_t dispH = 0, dispW = 0;
  frame->size(dispH, dispW);
  if (dispW < 1 || dispH < 1) fault("an empty frame");
  if (image == nullptr) return 0;
  if (view.x >= image->width || view.y >= image->height) fault("a view off its image opened");
  const double w = std::min(view.width, image->width - view.x), h = std::min(view.height, image->height - view.y);
  const long wantW = std::max(1L, std::lround(w * view.scale)), wantH = std::max(1L, std::lround(h * view.scale));
  if (dispW != wantW || dispH != wantH) fault("the frame is not the clipped, scaled view");
  const double stripPixels = static_cast<double>(dispW) * std::min(dispH, 256);
  if (decodedPerStrip(w, h, view.magnification, dispH) <= kMaxDecodedPixels && stripPixels <= kMaxStripPixels)
    copyRows(*frame, dispW, dispH);
  return 0;
}
