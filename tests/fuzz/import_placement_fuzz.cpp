// Fuzzes where an import puts a .sid file: any georeference, size, caller's
// scales and rotation, and WKT (inputs/placement_input.h gives the text form).
// The placement must be sound (four finite corners, a parallelogram that has
// not collapsed) or the import must refuse the file; the CRS name and the
// definition name must keep their forms whatever the text.
#include "inputs/placement_input.h"
#include "plugin/import_placement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "import_placement_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzinput::PlacementInput in;
  if (!fuzzinput::parsePlacementInput(std::string_view(reinterpret_cast<const char*>(data), size), in)) return 0;
  const auto placed = placeImport(in.geo, in.width, in.height, in.insertionPoint, in.scaleX, in.scaleY,
                                  in.rotationDeg, in.useGeoreference);
  if (placed) {  // refused is fine: the import then says so
    const std::string why = fuzzinput::placementFault(*placed);
    if (!why.empty()) fault(why.c_str());
  }

  // The CRS name is the text between two quotes after a bracket: never a quote itself.
  const std::wstring crs = crsNameOf(in.wkt);
  if (crs.size() > in.wkt.size() || crs.find(L'"') != std::wstring::npos) fault("a CRS name holds a quote");
  if (!crs.empty() && in.wkt.find('[') == std::string::npos) fault("a CRS name without a bracket");

  // The WKT's bytes as a path: the definition name stays short, dot-free and prefixed.
  std::wstring path;
  for (char c : in.wkt) path += static_cast<wchar_t>(static_cast<unsigned char>(c));
  const std::wstring base = baseNameOf(path);
  if (base.size() > path.size() || base.find_first_of(L"/\\") != std::wstring::npos) fault("a base name holds a separator");
  const int suffix = static_cast<int>(in.width % 1000);
  const std::wstring name = definitionNameFor(base, suffix);
  if (name.size() > kMaxDefinitionName || name.rfind(L"MrSID_", 0) != 0 || name.find(L'.') != std::wstring::npos)
    fault("a definition name out of form");
  return 0;
}
