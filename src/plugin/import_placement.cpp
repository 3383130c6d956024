#include "plugin/import_placement.h"

#include "image/file_path.h"

#include "gevec3d.h"

#include <windows.h>

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

namespace {

// A vector turned by `radians` about the z axis.
AcGeVector3d turned(const AcGeVector3d& vector, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return AcGeVector3d(c * vector.x - s * vector.y, s * vector.x + c * vector.y, 0);
}

bool isFinite(const AcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Finite corners spanning an area, as the drawing will hold them: the edges
// are taken from the corners themselves, so a corner so far out that adding
// a side to it changes nothing counts as no area.
bool isUsable(const ImportPlacement& p) {
  const AcGePoint3d ends[3] = {p.origin, p.origin + p.u, p.origin + p.v};
  for (const AcGePoint3d& corner : ends)
    if (!isFinite(corner)) return false;
  if (!isFinite(p.origin + p.u + p.v)) return false;
  const AcGeVector3d along = ends[1] - ends[0], up = ends[2] - ends[0];
  const double lu = std::hypot(along.x, along.y), lv = std::hypot(up.x, up.y);
  if (!(lu > 0) || !(lv > 0) || !std::isfinite(lu) || !std::isfinite(lv)) return false;
  // Scaled before the cross product, which could overflow or underflow on its own.
  const double sine = std::fabs((along.x / lu) * (up.y / lv) - (along.y / lu) * (up.x / lv));
  return sine > 1e-9;
}

}  // namespace

std::optional<ImportPlacement> placeImport(const SidGeoreference& geo, std::int32_t width, std::int32_t height,
                                           const AcGePoint3d& insertionPoint, double scaleX, double scaleY,
                                           double rotationDeg, bool useGeoreference) {
  if (width <= 0 || height <= 0) return std::nullopt;
  ImportPlacement p;
  const double w = width, h = height;
  if (useGeoreference && geo.georeferenced) {
    const double turn = rotationDeg * kPi / 180;
    // One column to the right and one row down, in drawing units.
    const AcGeVector3d column = turned(AcGeVector3d(geo.xRes, geo.yRot, 0) * scaleX, turn);
    const AcGeVector3d row = turned(AcGeVector3d(geo.xRot, geo.yRes, 0) * scaleY, turn);
    const AcGePoint3d firstCentre(geo.originX, geo.originY, 0);
    // From the centre of the upper-left pixel to its outer corner, then down all the rows.
    p.origin = firstCentre - column * 0.5 - row * 0.5 + row * h;
    p.u = column * w;
    p.v = -row * h;
    p.sx = scaleX * std::hypot(geo.xRes, geo.yRot);
    p.sy = std::copysign(scaleY * std::hypot(geo.yRes, geo.xRot), geo.yRes);
    p.rotationDeg = std::atan2(geo.yRot, geo.xRes) * 180 / kPi + rotationDeg;
  } else {
    p.sx = scaleX;
    p.sy = scaleY;
    p.rotationDeg = rotationDeg;
    const double theta = rotationDeg * kPi / 180;
    p.origin = AcGePoint3d(insertionPoint.x, insertionPoint.y, 0);
    p.u = turned(AcGeVector3d(w * scaleX, 0, 0), theta);
    // |sy|: v always points up from the lower-left corner.
    p.v = turned(AcGeVector3d(0, std::fabs(scaleY) * h, 0), theta);
  }
  p.insertionX = p.origin.x;
  p.insertionY = p.origin.y;
  if (!isUsable(p)) return std::nullopt;
  return p;
}

std::wstring crsNameOf(std::string_view wkt) {
  const std::size_t bracket = wkt.find('[');
  if (bracket == std::string_view::npos) return {};
  const std::size_t open = wkt.find('"', bracket);
  if (open == std::string_view::npos) return {};
  const std::size_t close = wkt.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  std::wstring name;
  for (char c : wkt.substr(open + 1, close - open - 1)) name += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return name;
}

std::wstring baseNameOf(const std::wstring& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isPathSeparator(path[i - 1])) return path.substr(i);
  return path;
}

std::wstring definitionNameFor(const std::wstring& baseName, int suffix) {
  const std::wstring prefix = L"MrSID_";
  const std::wstring tail = suffix > 1 ? L"_" + std::to_wstring(suffix) : std::wstring();
  std::wstring base = baseName.substr(0, kMaxDefinitionName - prefix.size() - tail.size());
  for (wchar_t& c : base)
    if (c == L'.') c = L'_';
  return prefix + base + tail;
}
