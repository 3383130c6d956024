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

// Tiles named while the plug-in is loaded; never reset, so file and
// definition names do not repeat. Main thread only.
std::int32_t plotTileCounter = 0;

// Gives each tile its bitmap path in the temporary folder and its number.
// A tile gets no path when there is no temporary folder or its name does
// not fit a path; it then keeps the counter's current value.
void nameTiles(std::vector<PlotTile>& tiles) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  const bool haveFolder = length > 0 && length < MAX_PATH;
  const std::wstring folderText = haveFolder ? std::wstring(folder, length) : std::wstring();
  const DWORD processId = GetCurrentProcessId();
  for (PlotTile& tile : tiles) {
    std::wstring name = haveFolder ? plotTileFileName(folderText, processId, plotTileCounter + 1) : std::wstring();
    if (!name.empty()) {
      ++plotTileCounter;
      tile.bitmapPath = std::move(name);
    }
    tile.index = plotTileCounter;
  }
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
    nameTiles(context.tiles);

    // Room for every tile before any is decoded, so that nothing after the
    // decode can fail and strand a bitmap.
    std::vector<TemporaryPlotImage>& attached = plotState().temporaryPlotImages;
    attached.reserve(attached.size() + context.tiles.size());

    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = static_cast<int>(std::min<std::size_t>(
        std::clamp(std::min(hardware, maxThreads), 1, kMaxPlotThreads), context.tiles.size()));
    decodeTiles(context, threads);

    int count = 0;
    for (const PlotTile& tile : context.tiles) {
      if (!tile.done) continue;
      if (attachPlotTile(tile, W, H, entityId, origin, u, v)) ++count;
      else DeleteFileW(tile.bitmapPath.c_str());  // the tile's own file: it was created new
    }
    return count;
  } catch (...) {
    return 0;
  }
}
