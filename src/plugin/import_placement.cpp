#include "plugin/import_placement.h"

#include "os/library.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

ImportPlacement placeImport(const SidGeoreference& geo, std::int32_t width, std::int32_t height,
                            const AcGePoint3d& insertionPoint, double scaleX, double scaleY, double rotationDeg,
                            bool useGeoreference) {
  ImportPlacement p;
  p.sx = scaleX;
  p.sy = scaleY;
  p.rotationDeg = rotationDeg;
  p.insertionX = insertionPoint.x;
  p.insertionY = insertionPoint.y;
  const double w = width, h = height;
  if (useGeoreference && geo.georeferenced) {
    p.sx = scaleX * geo.pixelSizeX;
    p.sy = scaleY * geo.pixelSizeY;
    p.rotationDeg = geo.rotationDeg + rotationDeg;
    const double theta = p.rotationDeg * kPi / 180;
    // From the centre of the upper-left pixel to the outer lower-left corner.
    p.insertionX = geo.originX - 0.5 * p.sx - std::sin(theta) * p.sy * h;
    p.insertionY = geo.originY - 0.5 * p.sy + std::cos(theta) * p.sy * h;
  }
  const double theta = p.rotationDeg * kPi / 180;
  const double c = std::cos(theta), s = std::sin(theta);
  p.origin = AcGePoint3d(p.insertionX, p.insertionY, 0);
  p.u = AcGeVector3d(w * p.sx * c, w * p.sx * s, 0);
  // |sy|: v always points up from the lower-left corner.
  p.v = AcGeVector3d(-s * std::fabs(p.sy) * h, c * std::fabs(p.sy) * h, 0);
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
    if (os::isPathSeparator(path[i - 1])) return path.substr(i);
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
