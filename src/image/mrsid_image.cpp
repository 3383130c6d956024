// Opening and closing a .sid file: metadata, georeference and dynamic range.
#include "image/mrsid_image.h"

#include "image/file_path.h"
#include "image/neutral_placement.h"

#include "lti/lti_dsdk.h"

#include <cmath>
#include <stdexcept>
#include <string>

using namespace LizardTech;

namespace {

constexpr double kPi = 3.141592653589793;

bool isNeutralPlacement(const LTIGeoCoord& geo, int32_t height) {
  return ::isNeutralPlacement(geo.getX(), geo.getY(), geo.getXRes(), geo.getYRes(), geo.getXRot(), geo.getYRot(),
                              height);
}

}  // namespace

void MrSIDReaderRelease::operator()(MrSIDImageReader* reader) const noexcept {
  if (reader != nullptr) reader->release();
}

MrSIDImage::~MrSIDImage() { close(); }

bool MrSIDImage::open(const std::wstring& path) {
  close();

  m_reader.reset(MrSIDImageReader::create());
  if (!m_reader) throw std::runtime_error("Failed to create MrSIDImageReader");

  {
    const std::wstring name = platformPath(path);
    const LTFileSpec spec(name.c_str());
    const LT_STATUS status = m_reader->initialize(spec, false, 1, 3);
    if (status != LT_STS_Success) {
      m_reader.reset();
      throw std::runtime_error("Failed to open MrSID file: status=" + std::to_string(status));
    }
  }

  MrSIDImageReader& reader = *m_reader;
  m_width = reader.getWidth();
  m_height = reader.getHeight();
  m_numBands = reader.getNumBands();
  m_bitsPerSample = static_cast<int32_t>(LTIUtils::getNumBytes(reader.getDataType()) * 8);

  const LTIGeoCoord& geo = reader.getGeoCoord();
  if (!isNeutralPlacement(geo, m_height)) {
    m_georeferenced = true;
    m_originX = geo.getX();
    m_originY = geo.getY();
    const double xRes = geo.getXRes(), yRes = geo.getYRes(), xRot = geo.getXRot(), yRot = geo.getYRot();
    m_pixelSizeX = std::sqrt(xRes * xRes + yRot * yRot);
    m_pixelSizeY = std::sqrt(yRes * yRes + xRot * xRot);
    if (yRes < 0) m_pixelSizeY = -m_pixelSizeY;
    m_rotationDeg = std::atan2(yRot, xRes) * 180.0 / kPi;
    m_xRes = xRes;
    m_yRot = yRot;
    m_xRot = xRot;
    m_yRes = yRes;
    const char* wkt = geo.getWKT();
    if (wkt != nullptr && *wkt != '\0') m_wkt = wkt;
  }

  // One bad band discards the whole range: the conversions then use the unscaled rules.
  const LTIPixel& lo = reader.getMinDynamicRange();
  const LTIPixel& hi = reader.getMaxDynamicRange();
  if (lo.getNumBands() >= m_numBands && hi.getNumBands() >= m_numBands) {
    for (int32_t band = 0; band < m_numBands; ++band) {
      const double min = lo.getSample(static_cast<lt_uint16>(band)).getValueAsDouble();
      const double max = hi.getSample(static_cast<lt_uint16>(band)).getValueAsDouble();
      if (!(max > min && std::isfinite(min) && std::isfinite(max))) {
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
  m_reader.reset();
  m_width = 0;
  m_height = 0;
  m_numBands = 0;
  m_bitsPerSample = 0;
  m_georeferenced = false;
  m_wkt.clear();
  m_bandMin.clear();
  m_bandMax.clear();
}
