/*
 * Loads the first existing candidate file into a HostImage whose rows run top-down. The file's
 * leading bytes are offered to the enabled codecs in registry order; the one that recognises them
 * opens the file, and its first frame is checked and copied row by row. A failing step returns its
 * status at once, and the output is filled only after all rows have arrived. loadHostImage wraps
 * this path and turns exceptions into a status.
 */
#include "atil/host_image_loader.h"

#include "atil/file_specifier.h"
#include "atil/image_format_codec.h"
#include "builtin_codec.h"
#include "codec_registry.h"
#include "wide_text.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <new>
#include <optional>

namespace atil_host {

namespace {

// Asks the kernel to back a large new copy with huge pages: a page plot's
// bitmaps are tens of megabytes each, and faulting them in 4 KiB at a time
// costs more than reading them. Only a hint; nothing depends on it.
void preferLargePages(void* start, std::uint64_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // The start is rounded up and the end down to 2 MiB, so the hint covers only whole huge pages
  // inside the block. A 10 MiB block starting at 3 MiB gives 4 to 12 MiB; a block containing no
  // whole huge page gives end <= first and no call.
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kHuge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

// The layout a frame delivers, checked against what the host reads.
// Thread-safety: a plain value.
struct RowLayout {
  PixelModel model;             // the host copy's layout
  std::int32_t bytesPerPixel;   // 1 or 4
};

bool isRegularFile(const Atil::FileSpecifier& file) {
  std::error_code error;
  // The error_code overload returns false for a missing or inaccessible path instead of throwing,
  // so findFile simply goes on to the next candidate.
  return std::filesystem::is_regular_file(widetext::fileSystemPathFromUtf8(file.fileSystemPath()), error);
}

// Order is priority: the first candidate that is a regular file wins, and later ones are not tried
// even if loading it then fails.
std::optional<Atil::FileSpecifier> findFile(const std::vector<std::wstring>& candidates) {
  for (const std::wstring& candidate : candidates) {
    if (candidate.empty()) continue;
    Atil::FileSpecifier file(candidate);
    if (isRegularFile(file)) return file;
  }
  return std::nullopt;
}

// The host reads 8-bit grey and 32-bit RGBA colour, and the frame's three
// data-model answers must agree with each other and with what its codec
// says it reads.
std::optional<RowLayout> rowLayoutOf(const Atil::ImageFormatCodec& codec, const Atil::ReadImageFileFrameInterface& frame) {
  std::int32_t kind = frame.dataModelKind();
  std::int32_t readable = 0, writable = 0;
  codec.dataModelMasks(readable, writable);
  // Checked before the mask test, so dataModelBit is only asked about the two kinds the host
  // handles.
  if (kind != Atil::kDataModelGrey && kind != Atil::kDataModelRgba) return std::nullopt;
  if ((readable & Atil::dataModelBit(kind)) == 0) return std::nullopt;
  if (kind == Atil::kDataModelGrey && frame.colorChannelCount() == Atil::kChannelsGrey && frame.bitsPerPixel() == 8)
    return RowLayout{PixelModel::kGrey8, 1};
  if (kind == Atil::kDataModelRgba && frame.colorChannelCount() == Atil::kChannelsColour && frame.bitsPerPixel() == 32)
    return RowLayout{PixelModel::kRgba32, 4};
  return std::nullopt;
}

LoadStatus load(const std::vector<std::wstring>& candidatePaths, HostImage& out) {
  std::optional<Atil::FileSpecifier> file = findFile(candidatePaths);
  if (!file) return LoadStatus::kFileNotFound;
  // An empty result may mean an empty file or a failed read; the size query below tells them
  // apart.
  std::vector<std::uint8_t> header = atil_detail::readLeadingBytes(file->fileSystemPath(), kRecognitionHeaderSize);
  if (header.empty()) {
    // An empty file can still be shown to the codecs; an unreadable one cannot.
    std::error_code error;
    const auto size = std::filesystem::file_size(widetext::fileSystemPathFromUtf8(file->fileSystemPath()), error);
    if (error || size != 0) return LoadStatus::kFileUnreadable;
  }

  Atil::ImageFormatCodec* reader = nullptr;
  // The first codec to recognise the file ends the search. Built-ins come first in the registry,
  // so a plug-in sees only files they declined.
  for (Atil::ImageFormatCodec* codec : atil_detail::CodecRegistry::instance().codecsInUse()) {
    if (codec->recognise(*file, header.data(), header.size()) == Atil::kRecognised) {
      reader = codec;
      break;
    }
  }
  if (reader == nullptr) return LoadStatus::kNotRecognised;

  // Declared in this order so that the iterator goes first, then the frame,
  // then the file, on every return.
  std::unique_ptr<Atil::ReadImageFileInterface> opened = reader->open(&*file);
  if (opened == nullptr) return LoadStatus::kOpenFailed;
  if (opened->frameCount() < 1) return LoadStatus::kNoFrame;
  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame = opened->frame(0);
  if (frame == nullptr) return LoadStatus::kNoFrame;

  std::int32_t height = 0, width = 0, status = 0, checkHeight = 0, checkWidth = 0;
  // The frame reports its size in two ways, and both must agree before any buffer is sized from
  // them. Zero, negative and oversized sides are refused here too.
  frame->sizeAndStatus(height, width, status);
  frame->size(checkHeight, checkWidth);
  if (status != Atil::kSizeKnown || height != checkHeight || width != checkWidth || width <= 0 || height <= 0 ||
      width > kMaxImageSide || height > kMaxImageSide)
    return LoadStatus::kBadSize;
  std::optional<RowLayout> layout = rowLayoutOf(*reader, *frame);
  if (!layout) return LoadStatus::kUnsupportedDataModel;
  // Widened to 64 bits before multiplying, so the products are not cut to 32 bits before the limit
  // check. An RGBA row of 1000 pixels takes 4000 bytes.
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(layout->bytesPerPixel);
  if (rowBytes * static_cast<std::uint64_t>(height) > kMaxImageBytes) return LoadStatus::kBadSize;
  bool bottomUp = false;
  // Top-down is preferred because it matches the host copy. Bottom-up is accepted and turned over
  // during the copy.
  if (!frame->supportsRowOrder(Atil::kRowOrderTopDown)) {
    if (!frame->supportsRowOrder(Atil::kRowOrderBottomUp)) return LoadStatus::kUnsupportedRowOrder;
    bottomUp = true;
  }

  // The nothrow form makes a failed allocation a null pointer, reported as kOutOfMemory rather
  // than as a codec fault. The bytes stay uninitialised, so the large-page hint can come before
  // the copy loop first writes to them.
  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[rowBytes * static_cast<std::uint64_t>(height)]);
  if (pixels == nullptr) return LoadStatus::kOutOfMemory;
  preferLargePages(pixels.get(), rowBytes * static_cast<std::uint64_t>(height));
  std::unique_ptr<Atil::RowIteratorInterface> iterator = frame->rowIterator();
  if (iterator == nullptr) return LoadStatus::kNoRowIterator;
  // The loop below trusts height for its row count and copies rowBytes from each row, so an
  // iterator that describes other dimensions is turned away first.
  if (iterator->rowCount() != height || iterator->columnCount() != width) return LoadStatus::kRowCountMismatch;
  if (static_cast<std::uint64_t>(iterator->rowSize()) != rowBytes) return LoadStatus::kRowSizeMismatch;
  Atil::RowBuffer row(static_cast<std::int32_t>(rowBytes));
  if (row.bytes() == nullptr) return LoadStatus::kOutOfMemory;

  for (std::int32_t delivered = 0; delivered < height; ++delivered) {
    iterator->copyRow(&row);
    // With four bottom-up rows, the first delivered row lands at y = 3 and the last at y = 0.
    std::int32_t y = bottomUp ? height - 1 - delivered : delivered;
    std::memcpy(pixels.get() + rowBytes * static_cast<std::uint64_t>(y), row.bytes(), rowBytes);
    bool more = iterator->advance();
    // False is expected after the last row only; earlier it means the iterator ran out, and the
    // partly filled copy is dropped.
    if (!more && delivered + 1 < height) return LoadStatus::kRowsEnded;
  }

  Atil::StringBuffer name;
  reader->formatName(name);
  // From here on no check can fail. Until this point out still holds what the caller passed in.
  out.width = width;
  out.height = height;
  out.model = layout->model;
  out.pixels = std::move(pixels);
  out.path = file->path();
  out.formatName = name.toUtf8();
  return LoadStatus::kOk;
}

}  // namespace

const char* loadStatusName(LoadStatus status) {
  switch (status) {
    case LoadStatus::kOk: return "Ok";
    case LoadStatus::kFileNotFound: return "FileNotFound";
    case LoadStatus::kFileUnreadable: return "FileUnreadable";
    case LoadStatus::kNotRecognised: return "NotRecognised";
    case LoadStatus::kOpenFailed: return "OpenFailed";
    case LoadStatus::kNoFrame: return "NoFrame";
    case LoadStatus::kBadSize: return "BadSize";
    case LoadStatus::kUnsupportedDataModel: return "UnsupportedDataModel";
    case LoadStatus::kUnsupportedRowOrder: return "UnsupportedRowOrder";
    case LoadStatus::kOutOfMemory: return "OutOfMemory";
    case LoadStatus::kNoRowIterator: return "NoRowIterator";
    case LoadStatus::kRowCountMismatch: return "RowCountMismatch";
    case LoadStatus::kRowSizeMismatch: return "RowSizeMismatch";
    case LoadStatus::kRowsEnded: return "RowsEnded";
    case LoadStatus::kCodecFault: return "CodecFault";
  }
  // Reached only for a value outside the enumerators. With no default case, compilers can warn
  // when a new status lacks a name.
  return "Unknown";
}

// Any exception ends up as kCodecFault, including one thrown by the host's own steps, such as
// std::bad_alloc from a vector. The smart pointers in load release the iterator, frame, file and
// pixels while the exception unwinds.
LoadStatus loadHostImage(const std::vector<std::wstring>& candidatePaths, HostImage& out) {
  try {
    return load(candidatePaths, out);
  } catch (...) {
    // A codec's exception must not take the host down.
    return LoadStatus::kCodecFault;
  }
}

}  // namespace atil_host
