#include "image/mrsid_image.h"
#include "plot/plot_state.h"
#include "plot/plot_tiles.h"

#include "acutads.h"
#include "gevec3d.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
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

// The threads that decode a request's tiles, joined however the request
// ends. Starting stops at the first thread that cannot be started; those
// already running share the work.
class DecodingThreads {
 public:
  DecodingThreads(PlotTileContext& context, int count) noexcept {
    try {
      m_threads.reserve(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k) m_threads.emplace_back(plotTileWorker, std::ref(context));
    } catch (...) {
    }
  }
  DecodingThreads(const DecodingThreads&) = delete;
  DecodingThreads& operator=(const DecodingThreads&) = delete;
  ~DecodingThreads() {
    for (std::thread& thread : m_threads) thread.join();
  }

  bool empty() const { return m_threads.empty(); }

 private:
  std::vector<std::thread> m_threads;
};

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
    context.resetFinished();

    // The tiles before `next` are attached or passed over; the main thread
    // attaches each in tile order as soon as its thread is through with it,
    // while the threads decode the ones after it.
    std::size_t next = 0;
    int count = 0;
    try {
      std::optional<DecodingThreads> decoding;
      if (threads > 1) decoding.emplace(context, threads);
      if (!decoding || decoding->empty()) plotTileWorker(context);  // this thread decodes every tile first
      for (; next < context.tiles.size(); ++next) {
        context.waitFinished(next);
        PlotTile& tile = context.tiles[next];
        if (!tile.done) continue;
        if (attachPlotTile(tile, W, H, entityId, origin, u, v)) {
          ++count;
        } else {
          DeleteFileW(tile.bitmapPath.c_str());  // the tile's own file: it was created new
          tile.failure = PlotTileFailure::kAttach;
        }
      }
    } catch (...) {
      // Every thread is joined by now: no bitmap of a tile not attached stays.
      for (; next < context.tiles.size(); ++next) {
        PlotTile& tile = context.tiles[next];
        if (!tile.done) continue;
        DeleteFileW(tile.bitmapPath.c_str());
        tile.done = false;
        tile.failure = PlotTileFailure::kAttach;
      }
    }
    reportTilesNotMade(context.tiles, sourcePath);
    return count;
  } catch (...) {
    return 0;
  }
}
