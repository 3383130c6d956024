// The host's screen rendering: one 2954 x 2810 image drawn over a whole
// 1600 x 900 screen (as after ZOOM E), neutral and with display adjustments,
// against memcpy of the screen's bytes.
#include "render/draw_picture.h"
#include "ratio_main.h"

#include <cstring>
#include <vector>

namespace {

// Times drawPicture into an in-memory canvas. Both drawing benchmarks go through drawScreen, which
// builds the pixels, canvas, transform and style ahead of the timed loop, so an iteration holds
// the draw alone. main pairs each of them with the plain copy as the yardstick.
constexpr int kScreenW = 1600, kScreenH = 900;
constexpr int kImageW = 2954, kImageH = 2810;

std::vector<std::uint8_t> imagePixels() {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(kImageW) * kImageH * 4);
  // Alpha stays at 255. The i / 4096 term keeps the colours from repeating every 256 bytes: byte 0
  // is 0, byte 4096 is 1.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(i * 31 + i / 4096);
  return pixels;
}

void BM_MemcpyScreen(benchmark::State& state) {
  std::vector<std::uint8_t> src(static_cast<size_t>(kScreenW) * kScreenH * 3, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void drawScreen(benchmark::State& state, bool adjusted) {
  const std::vector<std::uint8_t> pixels = imagePixels();
  const render::PictureView picture{pixels.data(), kImageW, kImageH, render::ChannelOrder::kRgba, false};
  render::Canvas canvas(kScreenW, kScreenH, render::Rgb{30, 34, 40});
  // The image fills the screen's height, centred: one drawing unit per image pixel.
  const render::ViewTransform transform =
      render::viewTransform(kImageW / 2.0, kImageH / 2.0, kImageH, canvas.bounds());
  // At 2810 units over 900 rows a screen pixel spans about 3.1 image pixels, and the picture
  // covers about 2954 * 900 / 2810 = 946 of the 1600 columns.
  const render::Placement placement{0, 0, kImageW, 0, 0, kImageH};
  const render::ToneTable tones = render::toneTable(70, 60);
  render::PictureStyle style;
  if (adjusted) {
    // The style points at the local table, which must outlive the loop.
    style.tones = &tones;
    style.opacity = render::fadeOpacity(20);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::drawPicture(canvas, canvas.bounds(), transform, picture, placement, style));
    benchmark::ClobberMemory();
  }
}

void BM_DrawNeutral(benchmark::State& state) { drawScreen(state, false); }
void BM_DrawAdjusted(benchmark::State& state) { drawScreen(state, true); }

BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawNeutral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAdjusted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(argc, argv,
                                     {{"BM_DrawNeutral", "BM_MemcpyScreen"}, {"BM_DrawAdjusted", "BM_MemcpyScreen"}});
}
