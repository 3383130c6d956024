// MRSIDINFO: what a user aligning a .sid file needs to know of it: size,
// bands and sample type, magnification levels, georeference, the whole WKT
// and the dynamic range. Reads the file only; the drawing is left alone.
#include "image/mrsid_image.h"
#include "image/open_failure.h"
#include "image/structured_guard.h"
#include "plugin/commands.h"
#include "plugin/module_folder.h"
#include "plugin/sid_file_dialog.h"

#include "acutads.h"
#include "lti_types.h"

#include <windows.h>

#include <cmath>
#include <exception>
#include <string>

namespace {

const char* sampleTypeName(LTIDataType type) {
  switch (type) {
    case LTI_DATATYPE_UINT8: return "8-bit unsigned";
    case LTI_DATATYPE_SINT8: return "8-bit signed";
    case LTI_DATATYPE_UINT16: return "16-bit unsigned";
    case LTI_DATATYPE_SINT16: return "16-bit signed";
    case LTI_DATATYPE_UINT32: return "32-bit unsigned";
    case LTI_DATATYPE_SINT32: return "32-bit signed";
    case LTI_DATATYPE_FLOAT32: return "32-bit float";
    case LTI_DATATYPE_FLOAT64: return "64-bit float";
    default: return "unknown";
  }
}

// Prints the report for one file. After a successful open it works from the image's fields alone;
// a failed open prints one line and returns, so no field of an unopened image is shown.
void describe(const std::wstring& path) {
  MrSIDImage image;
  try {
    // The decoder's own failure is caught ahead of the general one, so that its status can be
    // printed along with its description.
    image.open(path);
  } catch (const SidOpenFailure& failure) {
    acutPrintf(L"\nMrSID Info: cannot open %ls: the file %ls (decoder status %u).", path.c_str(),
               describeOpenFailureOf(path, failure.status()).c_str(), static_cast<unsigned>(failure.status()));
    return;
  } catch (const std::exception& error) {
    acutPrintf(L"\nMrSID Info: cannot open %ls: %hs", path.c_str(), error.what());
    return;
  }
  acutPrintf(L"\nMrSID Info: %ls", path.c_str());
  acutPrintf(L"\nMrSID Info: Size: %d x %d pixels", image.m_width, image.m_height);
  acutPrintf(L"\nMrSID Info: Bands: %d, samples: %hs", image.m_numBands,
             sampleTypeName(static_cast<LTIDataType>(image.m_dataType)));
  // Levels halve down to the coarsest the file keeps.
  const double minMag = image.m_minMagnification;
  // Each level halves the scale: a smallest magnification of 0.125 gives log2(8) = 3, plus the
  // full-size level makes 4, and the coarsest is 1 << 3, printed as 1/8. Rounding absorbs the
  // floating-point error of the division and the logarithm. A value outside 0 to 1, or zero
  // itself, counts as one level, 1/1, and never reaches the logarithm.
  const int levels = minMag > 0 && minMag <= 1 ? static_cast<int>(std::lround(std::log2(1 / minMag))) + 1 : 1;
  acutPrintf(L"\nMrSID Info: Magnification levels: %d, the coarsest 1/%d", levels, 1 << (levels - 1));
  if (image.m_georeferenced) {
    acutPrintf(L"\nMrSID Info: Origin (centre of the upper-left pixel): %.6f, %.6f", image.m_originX,
               image.m_originY);
    acutPrintf(L"\nMrSID Info: Pixel size: %.9g x %.9g", image.m_pixelSizeX, image.m_pixelSizeY);
    acutPrintf(L"\nMrSID Info: Rotation: %.6f degrees", image.m_rotationDeg);
  } else {
    acutPrintf(L"\nMrSID Info: No georeference: imported at the drawing origin, one unit per pixel.");
  }
  if (!image.m_wkt.empty())
    acutPrintf(L"\nMrSID Info: WKT: %hs", image.m_wkt.c_str());
  else
    acutPrintf(L"\nMrSID Info: No WKT.");
  // Stops at the shorter of the two lists, so a band is printed only when both its ends are known;
  // empty lists print nothing. Bands are numbered from 1 for the reader.
  for (std::size_t band = 0; band < image.m_bandMin.size() && band < image.m_bandMax.size(); ++band)
    acutPrintf(L"\nMrSID Info: Dynamic range of band %d: %.9g to %.9g", static_cast<int>(band + 1),
               image.m_bandMin[band], image.m_bandMax[band]);
}

}  // namespace

void mrsidInfoCommand() {
  std::wstring path;
  if (!askForSidFile(path)) {
    acutPrintf(L"\nMrSID Info: No file selected.");
    return;
  }
  // Comes before the file is opened, so that decoder libraries loaded on demand are also looked
  // for in the plug-in's folder.
  SetDllDirectoryW(moduleFolder);
  const DWORD code = guardedCall([&] {
    try {
      describe(path);
    } catch (const StructuredFailure&) {
      // Passed on to guardedCall; the catch-all below would otherwise swallow it and report it as
      // an ordinary error.
      throw;
    } catch (...) {
      acutPrintf(L"\nMrSID Info: Error occurred.");
    }
  });
  if (code != 0)
    acutPrintf(L"\nMrSID Info: CRASH (exception 0x%08X). Ensure MrSID SDK DLLs are present.",
               static_cast<unsigned>(code));
}
