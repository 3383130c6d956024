#include "arx/acut_printf.h"
#include "image/mrsid_image.h"
#include "os/file_access.h"
#include "os/process.h"
#include "os/temp_path.h"
#include "plot/plot_state.h"
#include "plot/plot_tiles.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace {

// What the line about tiles not made says of the first reason.
const wchar_t* failureText(PlotTileFailure failure) {
  switch (failure) {
    case PlotTileFailure::kNoName: return L"no temporary folder or bitmap name";
    case PlotTileFailure::kNameTaken: return L"every bitmap name tried was taken";
    case PlotTileFailure::kDecode: return L"the decoder gave no pixels";
    case PlotTileFailure::kMemory: return L"not enough memory";
    case PlotTileFailure::kWrite: return L"a bitmap could not be written to the temporary folder";
    case PlotTileFailure::kAttach: return L"the drawing did not take a bitmap";
    case PlotTileFailure::kNone: break;
  }
  return L"unknown";
}

// One line for the tiles of a request that were not made, so that a page
// below plot resolution is never passed off as a full one.
void reportTilesNotMade(const std::vector<PlotTile>& tiles, const std::wstring& sourcePath) {
  int notMade = 0;
  PlotTileFailure first = PlotTileFailure::kNone;
  for (const PlotTile& tile : tiles) {
    if (tile.failure == PlotTileFailure::kNone) continue;
    if (notMade++ == 0) first = tile.failure;
  }
  if (notMade == 0) return;
  acutPrintf(L"\nVeltrane: %d of %d plot tiles of %ls were not made (%ls); the page shows the drawing's own "
             L"lower-resolution image there.",
             notMade, static_cast<int>(tiles.size()), sourcePath.empty() ? L"an image" : sourcePath.c_str(),
             failureText(first));
}

// Runs the workers: threadCount - 1 started threads and the calling thread.
void decodeTiles(PlotTileContext& context, int threadCount) {
  std::vector<std::thread> threads;
  for (int k = 1; k < threadCount; ++k) {
    try {
      threads.emplace_back(plotTileWorker, std::ref(context));
    } catch (...) {
      break;  // the threads already running share the work
    }
  }
  plotTileWorker(context);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

int renderPlotRequest(MrSIDImage& image, const std::wstring& sourcePath, AcDbObjectId entityId,
                      const PlotSourceRect& rect, double magnification, const AcGePoint3d& origin,
                      const AcGeVector3d& u, const AcGeVector3d& v, int maxThreads) {
  const std::int32_t W = image.m_width, H = image.m_height;
  if (rect.width <= 0 || rect.height <= 0 || !(magnification > 0) || W <= 0 || H <= 0) return 0;
  try {
    PlotTileContext context;
    context.sessionImage = &image;
    context.sourcePath = sourcePath;
    context.imageWidth = W;
    context.imageHeight = H;
    context.tiles = planPlotTiles(rect, magnification, W, H);
    if (context.tiles.empty()) return 0;
    context.namer = PlotTileNamer::forTemporaryFolder();
    for (PlotTile& tile : context.tiles)
      if (!context.namer.nameTile(tile)) tile.failure = PlotTileFailure::kNoName;

    // Room for every tile before any is decoded, so that nothing after the
    // decode can fail and strand a bitmap.
    std::vector<TemporaryPlotImage>& attached = plotState().temporaryPlotImages;
    attached.reserve(attached.size() + context.tiles.size());

    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = static_cast<int>(std::min<std::size_t>(
        std::clamp(std::min(hardware, maxThreads), 1, kMaxPlotThreads), context.tiles.size()));
    decodeTiles(context, threads);

    int count = 0;
    for (PlotTile& tile : context.tiles) {
      if (!tile.done) continue;
      if (attachPlotTile(tile, W, H, entityId, origin, u, v)) {
        ++count;
      } else {
        DeleteFileW(tile.bitmapPath.c_str());  // the tile's own file: it was created new
        tile.failure = PlotTileFailure::kAttach;
      }
    }
    reportTilesNotMade(context.tiles, sourcePath);
    return count;
  } catch (...) {
    return 0;
  }
}
