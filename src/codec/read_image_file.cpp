/*
 * Opens an image, directly or through a view file, and hands the host one frame, which in turn
 * makes row iterators. The file object owns the decoder, and its frame borrows it by pointer. All
 * checks and clipping happen in the file's constructor, so a frame is made only from a view
 * already fitted to the image.
 */
#include "codec/read_image_file.h"

#include "codec/format_codec.h"
#include "codec/row_iterator.h"

#include <algorithm>

MrSIDReadImageFile::MrSIDReadImageFile(const Atil::FileSpecifier& file, MrSIDFormatCodec* codec)
    : m_file(file), m_codec(codec) {
  if (!m_file.hasPath()) return;
  std::wstring path = m_file.path();
  if (parseViewFile(path, m_view)) {
    m_isView = true;
    path = m_view.sidPath;
  } else {
    // Drops whatever a failed parse may have filled in, so a plain image carries a default view.
    m_view = ViewFile{};
  }
  try {
    if (!m_image.open(path)) return;
  } catch (...) {
    return;
  }
  if (m_isView) {
    // The view's corner must lie on the image; its size is clipped to it.
    if (m_view.x >= m_image.m_width || m_view.y >= m_image.m_height) return;
    // The check above leaves a span of at least 1: on an image 1000 wide, a view at x 900 with
    // width 300 is cut to 100.
    m_view.width = std::min(m_view.width, m_image.m_width - m_view.x);
    m_view.height = std::min(m_view.height, m_image.m_height - m_view.y);
  }
  m_opened = true;
}

MrSIDReadImageFile::~MrSIDReadImageFile() { m_image.close(); }

Atil::ImageFormatCodec* MrSIDReadImageFile::codec() const { return m_codec; }

Atil::FileSpecifier& MrSIDReadImageFile::copyFileSpecifier(Atil::FileSpecifier& out) const {
  out = m_file;
  return out;
}

std::unique_ptr<Atil::ReadImageFileFrameInterface> MrSIDReadImageFile::frame(std::int32_t index) {
  if (index != 0 || !m_opened) return nullptr;
  return std::make_unique<MrSIDReadImageFileFrame>(*this);
}

// The image size must be declared before m_presentation, whose initialiser reads it. For a 40000 x
// 30000 image the budget allows a scale of about 0.47, so the frame is presented at 1/4 as 10000 x
// 7500.
MrSIDReadImageFileFrame::MrSIDReadImageFileFrame(MrSIDReadImageFile& file)
    : m_file(&file),
      m_image(&file.image()),
      m_imageWidth(file.image().m_width),
      m_imageHeight(file.image().m_height),
      m_presentation(file.isView() ? viewFramePresentation(file.view().width, file.view().height,
                                                           file.view().magnification, file.view().scale)
                                   : imageFramePresentation(m_imageWidth, m_imageHeight)),
      m_isView(file.isView()),
      m_view(file.view()) {}

void MrSIDReadImageFileFrame::sizeAndStatus(std::int32_t& height, std::int32_t& width, std::int32_t& status) const {
  size(height, width);
  status = Atil::kSizeKnown;
}

void MrSIDReadImageFileFrame::size(std::int32_t& height, std::int32_t& width) const {
  height = m_presentation.dispH;
  width = m_presentation.dispW;
}

std::unique_ptr<Atil::RowIteratorInterface> MrSIDReadImageFileFrame::rowIterator() {
  // The iterator gets the same presentation that size() reports, so the rows it delivers and the
  // announced size rest on one calculation.
  StripSource source{m_image, m_imageWidth, m_imageHeight, m_presentation, m_isView, m_view};
  return std::make_unique<MrSIDRowIterator>(source);
}
