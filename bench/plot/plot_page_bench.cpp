// A plot page of 14142 x 14142 pixels (2e8 output pixels) of one large
// procedural image at magnification 1: a 1:1 window plot at 1200 DPI, run by
// veltrane-host with the plug-in, against the decoder's own read of the same
// rectangle in this process, and against the same page plotted by the host
// alone (the image imported, the plug-in unloaded before the plot).
//
// Each host run is a child process; wait4 gives its wall time and its peak
// resident memory. A run that stops after the import gives the time and
// memory the page does not account for. The counters are ratios of figures
// measured in the same iteration:
//   page/decode   page with the plug-in over the decoder's read
//   host/decode   the host-only page over the decoder's read
//   plugin/decode what the plug-in adds to the page over the decoder's read
//   peak/page     peak memory of the plug-in run over the page's own bytes
//   hpeak/page    peak memory of the host-only run over the page's own bytes
//   tiles/decode  the plug-in's tiles alone (decoded and written on the
//                 request's threads, not attached) over the decoder's read
//   share/4tiles  peak of the plug-in run, less the host-only peak and the
//                 host's RGBA copies of the temporary images, over what four
//                 tiles in flight need (decoded RGBA plus their 24-bit bitmaps)
//   flight/4tiles the growth of the peak while the tiles alone are made (in a
//                 child process of their own) over four tiles in flight
//   flight1/tile  the same with one thread, over one tile in flight
// The host loads the temporary images only after the request's threads have
// ended and freed their tiles, so share/4tiles is what the plug-in still
// holds at the page's peak, and flight/4tiles what its threads hold at once.
// A thread's tile costs more than its RGBA and bitmap: while the decoded
// band planes are interleaved into RGBA, the decoder still keeps its copy of
// the level's window, and the bitmap itself is written in small chunks.
#include "bench_require.h"
#include "image/mrsid_image.h"
#include "lti/lti_dsdk.h"
#include "plot/plot_tiles.h"
#include "plot/plot_tiling.h"
#include "sidfile/sid_writer.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::int32_t kImageSide = 16400;  // just above the host's frame budget: its copy is the 1/2 overview
constexpr std::int32_t kPageSide = 14142;   // 14142^2 = 2.0e8 page pixels
constexpr std::int32_t kFirst = (kImageSide - kPageSide) / 2;  // first source column and row on the page
constexpr double kDpi = 1200;                                  // the plot resolution; one source pixel is 1/1200 unit
constexpr int kCanvasBytesPerPixel = 3;                        // the host's page canvas is RGB

// A private folder with the image, the scripts and the host's temporary
// folder, made once and removed at exit.
class PageFixture {
 public:
  PageFixture() {
    std::filesystem::create_directory(temporaryFolder());
    // This process's own tiles (runTilesAlone) go there too.
    setenv("TMPDIR", temporaryFolder().c_str(), 1);
    // Pixel (c, r) covers [c, c + 1] x [H - r - 1, H - r] in 1/1200 units:
    // the window below lies on pixel edges.
    sidfile::ImageSpec spec;
    spec.width = kImageSide;
    spec.height = kImageSide;
    spec.bands = 3;
    spec.geo = sidfile::GeoTransform{0.5 / kDpi, (kImageSide - 0.5) / kDpi, 1 / kDpi, -1 / kDpi, 0, 0};
    std::string error;
    benchsupport::require(sidfile::writeProcedural(imagePath(), spec, "rings", &error), error.c_str());
    writeScripts();
  }
  std::string imagePath() const { return (m_folder.path() / "page.sid").string(); }
  std::string pagePath() const { return (m_folder.path() / "page.png").string(); }
  std::string temporaryFolder() const { return (m_folder.path() / "tmp").string(); }
  std::string script(const char* name) const { return (m_folder.path() / (std::string(name) + ".script")).string(); }
  std::string outputPath() const { return (m_folder.path() / "host.out").string(); }

 private:
  void writeScripts() const {
    char plot[512];
    const double low = kFirst / kDpi, high = (kFirst + kPageSide) / kDpi, paper = kPageSide / kDpi;
    const int length = std::snprintf(
        plot, sizeof plot, "PLOT %s WINDOW %.17g,%.17g %.17g,%.17g SCALE 1:1 UNITS IN PAPER %.17g,%.17g IN DPI %.0f",
        pagePath().c_str(), low, low, high, high, paper, paper, kDpi);
    benchsupport::require(length > 0 && static_cast<std::size_t>(length) < sizeof plot, "the plot command");
    const std::string setup = "NEW\nDIALOG " + imagePath() + "\nMRSIDIMPORT\nZOOM E\nWAIT 300\n";
    std::ofstream(script("setup")) << setup;
    std::ofstream(script("plugin")) << setup << plot << "\n";
    std::ofstream(script("host")) << setup << "ARX UNLOAD\n" << plot << "\n";
  }

  testsupport::TempDir m_folder;  // the private folder, removed with everything in it
};

const PageFixture& fixture() {
  static const PageFixture instance;
  return instance;
}

// What one host run took.
struct HostRun {
  double seconds = 0;    // wall time from start to exit
  double peakBytes = 0;  // peak resident memory (ru_maxrss)
  std::string output;    // what it printed
};

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs veltrane-host with the plug-in on `script`, its temporary folder the
// fixture's. Arguments and environment are built before the fork, so the
// child only redirects its output and executes the host.
HostRun runHost(const std::string& script) {
  const PageFixture& f = fixture();
  std::vector<std::string> args = {VELTRANE_HOST_PATH, "--plugin", VELTRANE_PLUGIN_PATH, "--virtual-clock", script};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
  env.push_back("TMPDIR=" + f.temporaryFolder());
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string out = f.outputPath();

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  benchsupport::require(child >= 0, "fork");
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  benchsupport::require(wait4(child, &status, 0, &usage) == child, "wait4");
  HostRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
  run.output = fileText(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s", run.output.c_str());
    benchsupport::require(false, "veltrane-host ran to its end");
  }
  std::error_code ignored;
  std::filesystem::remove(f.pagePath(), ignored);
  return run;
}

// What the plug-in's tiles alone took.
struct TilesRun {
  double seconds = 0;     // wall time of the request
  double peakGrowth = 0;  // bytes the peak resident memory grew by meanwhile
};

// The page's request rendered by the plug-in's tile pipeline in a child
// process (so that its peak is its own), with no entity to attach to: the
// tiles are decoded and written on the request's threads, then refused and
// their files deleted.
TilesRun runTilesAlone(int maxThreads) {
  int fds[2];
  benchsupport::require(pipe(fds) == 0, "a pipe");
  const std::wstring path = std::filesystem::path(fixture().imagePath()).wstring();
  const pid_t child = fork();
  benchsupport::require(child >= 0, "fork");
  if (child == 0) {
    close(fds[0]);
    TilesRun run;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    MrSIDImage image;
    if (!image.open(path)) _exit(1);
    renderPlotRequest(image, path, AcDbObjectId::kNull, {kFirst, kFirst, kPageSide, kPageSide}, 1.0,
                      AcGePoint3d(0, 0, 0), AcGeVector3d(kImageSide, 0, 0), AcGeVector3d(0, kImageSide, 0), maxThreads);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    run.peakGrowth = static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024;
    const bool sent = write(fds[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
    _exit(sent ? 0 : 1);  // no exit handlers: the fixture's folder is the parent's
  }
  close(fds[1]);
  TilesRun run;
  const bool received = read(fds[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
  close(fds[0]);
  int status = 0;
  benchsupport::require(
      waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && received,
      "the plug-in's tiles in a child process");
  return run;
}

// The page's size from the host's "page written" line; 0 x 0 when missing.
std::pair<double, double> pageSize(const std::string& output) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex(R"(page written to .* \((\d+) x (\d+) pixels\))"))) return {0, 0};
  return {std::stod(match[1]), std::stod(match[2])};
}

// The decoder's own read of the page's rectangle at magnification 1 into
// band planes, in seconds; the planes are freed before it returns, so the
// next child does not start from a large process.
double directDecodeSeconds(MrSIDImage& image) {
  const std::size_t pixels = static_cast<std::size_t>(kPageSide) * kPageSide;
  std::vector<std::vector<std::uint8_t>> planes(3);
  std::vector<void*> pointers;
  for (auto& plane : planes) {
    plane.resize(pixels);
    pointers.push_back(plane.data());
  }
  const auto start = std::chrono::steady_clock::now();
  LizardTech::LTIScene scene(kFirst, kFirst, kPageSide, kPageSide, 1.0);
  LizardTech::LTISceneBuffer buffer(image.m_reader->getPixelProps(), kPageSide, kPageSide, pointers.data());
  benchsupport::require(image.m_reader->read(scene, buffer) == 0, "the direct read of the page's rectangle");
  benchmark::DoNotOptimize(pointers.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the page's tiles weigh: the host's RGBA copies of all of them, and
// the decoded RGBA plus 24-bit bitmap of the four largest.
struct TileBytes {
  double hostCopies = 0;    // every tile's bitmap size x 4
  double fourInFlight = 0;  // four largest tiles: decoded RGBA + bitmap
  double oneInFlight = 0;   // the largest tile: decoded RGBA + bitmap
};
TileBytes tileBytes() {
  const std::vector<PlotTile> tiles =
      planPlotTiles({kFirst, kFirst, kPageSide, kPageSide}, 1.0, kImageSide, kImageSide);
  benchsupport::require(!tiles.empty(), "the page's tiles");
  std::vector<double> inFlight;
  TileBytes bytes;
  for (const PlotTile& t : tiles) {
    const double rgba = 4.0 * t.outWidth * t.outHeight;
    const double bitmap = 54.0 + ((3.0 * t.outWidth + 3) / 4 * 4) * t.outHeight;
    bytes.hostCopies += rgba;
    inFlight.push_back(rgba + bitmap);
  }
  std::sort(inFlight.rbegin(), inFlight.rend());
  for (std::size_t i = 0; i < inFlight.size() && i < 4; ++i) bytes.fourInFlight += inFlight[i];
  bytes.oneInFlight = inFlight.front();
  return bytes;
}

void BM_PlotPage(benchmark::State& state) {
  const PageFixture& f = fixture();
  MrSIDImage image;
  benchsupport::require(image.open(std::filesystem::path(f.imagePath()).wstring()), "opening the page's image");
  const TileBytes tiles = tileBytes();
  double pageOverDecode = 0, hostOverDecode = 0, pluginOverDecode = 0, peakOverPage = 0, hostPeakOverPage = 0,
         shareOverTiles = 0, tilesOverDecode = 0, flightOverTiles = 0, oneFlightOverTile = 0;
  for (auto _ : state) {
    const TilesRun alone = runTilesAlone(kMaxPlotThreads);
    const TilesRun single = runTilesAlone(1);
    const double decode = directDecodeSeconds(image);
    const HostRun setup = runHost(f.script("setup"));
    const HostRun plugin = runHost(f.script("plugin"));
    const HostRun host = runHost(f.script("host"));
    const auto [width, height] = pageSize(plugin.output);
    if (width != kPageSide || height != kPageSide || pageSize(host.output) != std::make_pair(width, height)) {
      state.SkipWithError("the host did not write the page");
      break;
    }
    const double pageBytes = width * height * kCanvasBytesPerPixel;
    const double share = plugin.peakBytes - host.peakBytes - tiles.hostCopies;
    // The host holds every temporary image at once: a plug-in run below
    // the host-only peak plus half of them attached nothing.
    if (plugin.peakBytes < host.peakBytes + tiles.hostCopies / 2) {
      state.SkipWithError("the plug-in put no tiles on the page");
      break;
    }
    state.SetIterationTime(plugin.seconds - setup.seconds);
    pageOverDecode += (plugin.seconds - setup.seconds) / decode;
    hostOverDecode += (host.seconds - setup.seconds) / decode;
    pluginOverDecode += (plugin.seconds - host.seconds) / decode;
    peakOverPage += plugin.peakBytes / pageBytes;
    hostPeakOverPage += host.peakBytes / pageBytes;
    shareOverTiles += share / tiles.fourInFlight;
    tilesOverDecode += alone.seconds / decode;
    flightOverTiles += alone.peakGrowth / tiles.fourInFlight;
    oneFlightOverTile += single.peakGrowth / tiles.oneInFlight;
  }
  const auto average = [](double sum) { return benchmark::Counter(sum, benchmark::Counter::kAvgIterations); };
  state.counters["page/decode"] = average(pageOverDecode);
  state.counters["host/decode"] = average(hostOverDecode);
  state.counters["plugin/decode"] = average(pluginOverDecode);
  state.counters["peak/page"] = average(peakOverPage);
  state.counters["hpeak/page"] = average(hostPeakOverPage);
  state.counters["share/4tiles"] = average(shareOverTiles);
  state.counters["tiles/decode"] = average(tilesOverDecode);
  state.counters["flight/4tiles"] = average(flightOverTiles);
  state.counters["flight1/tile"] = average(oneFlightOverTile);
  // Decoding threads of one request here (the request's bound is four).
  state.counters["threads"] = std::min<double>(4, std::max(1u, std::thread::hardware_concurrency()));
}
// One iteration runs three host processes, the tiles alone twice and a
// 2e8-pixel decode: about two and a half minutes on two cores.
BENCHMARK(BM_PlotPage)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
