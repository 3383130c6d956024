// Opening and closing a .sid file: metadata, georeference and dynamic range.
#include "image/mrsid_image.h"

#include "image/decoder_call.h"
#include "image/file_path.h"
#include "image/neutral_placement.h"
#include "image/open_failure.h"

#include "lt_fileSpec.h"
#include "lti_geoCoord.h"
#include "lti_pixel.h"
#include "lti_types.h"
#include "lti_utils.h"

#include <cmath>
#include <stdexcept>
#include <string>

using namespace LizardTech;

namespace {

constexpr double kPi = 3.141592653589793;

// The leading :: is needed: the bare name would find this two-argument function, which hides the
// global one taking the separate terms.
bool isNeutralPlacement(const LTIGeoCoord& geo, int32_t height) {
  return ::isNeutralPlacement(geo.getX(), geo.getY(), geo.getXRes(), geo.getYRes(), geo.getXRot(), geo.getYRot(),
                              height);
}

}  // namespace

void MrSIDReaderRelease::operator()(MrSIDImageReader* reader) const noexcept {
  if (reader != nullptr) reader->release();
}

MrSIDImage::~MrSIDImage() { close(); }

// Works in stages: create the reader, initialize it on the file, copy its properties out, then
// derive the members from that copy. A false from callDecoder means a fault, whereas a refusal by
// the decoder arrives as a status.
bool MrSIDImage::open(const std::wstring& path) {
  // Also clears the fault code of an earlier file, which would otherwise make callDecoder refuse
  // every call below.
  close();
  // Set before the first decoder call, because settleDecoderCall copies m_path into the fault it
  // records.
  m_path = path;

  // A fault leaves the image closed, its reader abandoned.
  const auto faulted = [this] {
    // Must run while the fault code is still set, as that is what makes close() abandon the
    // reader.
    close();
    return std::runtime_error("Failed to open MrSID file: the decoder faulted");
  };
  MrSIDImageReader* created = nullptr;
  if (!callDecoder(*this, [&] { created = MrSIDImageReader::create(); })) throw faulted();
  m_reader.reset(created);
  if (!m_reader) throw std::runtime_error("Failed to create MrSIDImageReader");

  {
    const std::wstring name = platformPath(path);
    const LTFileSpec spec(name.c_str());
    LT_STATUS status = LT_STS_Success;
    if (!callDecoder(*this, [&] { status = m_reader->initialize(spec); })) throw faulted();
    if (status != LT_STS_Success) {
      m_reader.reset();
      throw SidOpenFailure("Failed to open MrSID file: status=" + std::to_string(status), status);
    }
  }

  // The properties, copied out of the library under the guard.
  struct Properties {
    // Lives outside the guarded body, since a fault leaves that body without unwinding. The
    // members are filled only after the whole copy has succeeded.
    int width = 0, height = 0, bands = 0, dataType = 0;
    lt_uint32 bytesPerSample = 0;
    double minMagnification = 1.0;
    LTIGeoCoord geo;
    LTIPixel lo, hi;
  } p;
  MrSIDImageReader& reader = *m_reader;
  const bool read = callDecoder(*this, [&] {
    p.width = reader.getWidth();
    p.height = reader.getHeight();
    p.bands = reader.getNumBands();
    p.dataType = reader.getDataType();
    p.bytesPerSample = LTIUtils::getNumBytes(reader.getDataType());
    p.minMagnification = reader.getMinMagnification();
    p.geo = reader.getGeoCoord();
    p.lo = reader.getMinDynamicRange();
    p.hi = reader.getMaxDynamicRange();
  });
  if (!read) throw faulted();

  m_width = p.width;
  m_height = p.height;
  m_numBands = p.bands;
  m_bitsPerSample = static_cast<int32_t>(p.bytesPerSample * 8);
  m_dataType = p.dataType;
  m_minMagnification = p.minMagnification;

  const LTIGeoCoord& geo = p.geo;
  if (!isNeutralPlacement(geo, m_height)) {
    m_georeferenced = true;
    m_originX = geo.getX();
    m_originY = geo.getY();
    const double xRes = geo.getXRes(), yRes = geo.getYRes(), xRot = geo.getXRot(), yRot = geo.getYRot();
    // Length of the geo step of one column, (xRes, yRot): 3 and 4 give a pixel size of 5. Without
    // rotation it is the absolute value of xRes.
    m_pixelSizeX = std::sqrt(xRes * xRes + yRot * yRot);
    m_pixelSizeY = std::sqrt(yRes * yRes + xRot * xRot);
    // The square root loses the sign, so it is taken back from yRes; north-up images, whose Y
    // falls as rows go down, keep a negative size.
    if (yRes < 0) m_pixelSizeY = -m_pixelSizeY;
    // Angle of the column step against the geo X axis: equal positive xRes and yRot give 45
    // degrees.
    m_rotationDeg = std::atan2(yRot, xRes) * 180.0 / kPi;
    m_xRes = xRes;
    m_yRot = yRot;
    m_xRot = xRot;
    m_yRes = yRes;
    const char* wkt = geo.getWKT();
    if (wkt != nullptr && *wkt != '\0') m_wkt = wkt;
  }

  // One bad band discards the whole range: the conversions then use the unscaled rules.
  const LTIPixel& lo = p.lo;
  const LTIPixel& hi = p.hi;
  // Both pixels must hold a sample for each band; otherwise the range vectors stay empty, as
  // close() left them.
  if (lo.getNumBands() >= m_numBands && hi.getNumBands() >= m_numBands) {
    for (int32_t band = 0; band < m_numBands; ++band) {
      const double min = lo.getSample(static_cast<lt_uint16>(band)).getValueAsDouble();
      const double max = hi.getSample(static_cast<lt_uint16>(band)).getValueAsDouble();
      // Written as a negated whole so that a NaN, for which max > min is false, is rejected along
      // with empty and infinite ranges.
      if (!(max > min && std::isfinite(min) && std::isfinite(max))) {
        // Drops the bands already stored too: if the third band is bad, the first two go, so the
        // vectors hold either m_numBands entries or none.
        m_bandMin.clear();
        m_bandMax.clear();
        break;
      }
      m_bandMin.push_back(min);
      m_bandMax.push_back(max);
    }
  }
  return true;
}

void MrSIDImage::close() {
  // A faulted reader's state is unknown: releasing it could fault again or
  // wait forever on a lock the fault left held.
  if (m_decoderFault.load() != 0) abandonReader(m_reader.release());
  m_reader.reset();
  m_decoderFault.store(0);
  m_width = 0;
  m_height = 0;
  m_numBands = 0;
  m_bitsPerSample = 0;
  m_georeferenced = false;
  m_wkt.clear();
  m_bandMin.clear();
  m_bandMax.clear();
  m_dataType = 0;
  m_minMagnification = 1.0;
}
