// AcDbRasterImageDef::load through the imaging library: a plug-in's codec,
// the built-in readers, which file is read, and what a failed load leaves.
#include "../atil/atil_fixture.h"
#include "../atil/test_codec.h"
#include "arx/arx.h"
#include "arx/host_images.h"
#include "arx/host_test_hooks.h"
#include "atil/bmp_writer.h"
#include "png_writer.h"

#include <fstream>

namespace {

using atiltest::TestCodec;
using atiltest::TestCodecBehaviour;

// Built-in codecs only at the start of each test. Thread-safety: one test thread.
class DefinitionLoading : public atiltest::AtilFixture {
 protected:
  // Registering alone does not let a codec read, so the helper also enables it. A failed ASSERT
  // returns from this helper only: the failure is recorded and the calling test goes on.
  void install(TestCodec& codec) {
    ASSERT_TRUE(getAdHostImageAppServices()->registerFormatCodec(codec));
    getAdHostImageAppServices()->enableRegisteredCodecs(true);
  }
  // Returns the path in the wide form that setSourceFileName and setActiveFileName take. A failed
  // write is recorded, but the path still comes back.
  std::wstring testImage(const std::string& name, int width, int height, int bitsPerPixel) {
    EXPECT_TRUE(atiltest::writeTestImage(m_dir.file(name), width, height, bitsPerPixel));
    return m_dir.wfile(name);
  }
};

TEST_F(DefinitionLoading, ReadsThroughAPluginCodecIntoRgbaCopies) {
  struct Case {
    int bitsPerPixel;  // the frame's data model: 8-bit grey or 32-bit colour
    bool bottomUp;     // the frame serves its lowest row first
  };
  // Colour is tried in both row orders. Grey adds the spreading of one channel into four.
  for (Case c : {Case{32, false}, Case{32, true}, Case{8, false}}) {
    SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits, bottom-up " << c.bottomUp);
    TestCodecBehaviour behaviour;
    behaviour.bottomUpOnly = c.bottomUp;
    TestCodec codec(behaviour);
    std::wstring path = testImage("frame.tst", 5, 3, c.bitsPerPixel);
    AcDbRasterImageDef definition;
    definition.setSourceFileName(path.c_str());
    // Passes after the first come here with enabling already called once, and the load below must
    // still fail. A codec registered later therefore waits for its own enabling call.
    ASSERT_TRUE(getAdHostImageAppServices()->registerFormatCodec(codec));
    EXPECT_EQ(definition.load(), Acad::eFileAccessErr) << "a codec not yet enabled reads nothing";
    getAdHostImageAppServices()->enableRegisteredCodecs(true);
    // The same definition that just failed is loaded again, so a failed load must not block a
    // later one.
    ASSERT_EQ(definition.load(), Acad::eOk);
    EXPECT_EQ(definition.size(), AcGeVector2d(5, 3));
    EXPECT_EQ(std::wstring(definition.activeFileName()), path);
    auto copy = arx_host::hostImage(&definition);
    ASSERT_NE(copy, nullptr);
    // Four bytes a pixel and no padding between rows: 60 bytes for 5 x 3.
    ASSERT_EQ(copy->pixels.size(), 5u * 3u * 4u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        for (int k = 0; k < 4; ++k) {
          // Colour pixels keep their four channels. A grey pixel repeats its one value in channels
          // 0 to 2 and gets alpha 255. Here y counts from the top, so the bottom-up case passes
          // only if its rows were turned over.
          int expected = c.bitsPerPixel == 32 ? atiltest::testPixel(x, y, k, 32)
                         : k == 3             ? 255
                                              : atiltest::testPixel(x, y, 0, 8);
          // For x 2, y 1, channel 3 the index is (1 * 5 + 2) * 4 + 3 = 31.
          ASSERT_EQ(copy->pixels[static_cast<std::size_t>((y * 5 + x) * 4 + k)], expected)
              << x << ", " << y << " channel " << k;
        }
    // The codec is a local of this pass, so it must be unregistered before it is destroyed and the
    // next one takes its place.
    getAdHostImageAppServices()->unregisterFormatCodec(codec);
  }
}

TEST_F(DefinitionLoading, BuiltInReadersServeBmpAndPngWithoutAnyPluginCodec) {
  // Red and green on top, blue and a near-black below. All four differ, so swapped rows, columns
  // or channels would show.
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 255};  // 2 x 2
  for (bool topDown : {false, true}) {
    std::string bmp = m_dir.file(topDown ? "down.bmp" : "up.bmp");
    ASSERT_TRUE(atil_host::writeBmp24(std::wstring(bmp.begin(), bmp.end()), 2, 2, rgba, topDown));
    AcDbRasterImageDef definition;
    definition.setSourceFileName(std::wstring(bmp.begin(), bmp.end()).c_str());
    ASSERT_EQ(definition.load(), Acad::eOk) << bmp;
    auto copy = arx_host::hostImage(&definition);
    EXPECT_EQ(copy->pixels, std::vector<std::uint8_t>(rgba, rgba + 16)) << "rows top first, whatever the file's order";
  }
  test_png::write(m_dir.file("one.png"), 3, 2, 0x11223344u);
  AcDbRasterImageDef png;
  png.setSourceFileName(m_dir.wfile("one.png").c_str());
  ASSERT_EQ(png.load(), Acad::eOk);
  EXPECT_EQ(png.size(), AcGeVector2d(3, 2));
  // The lowest byte of the colour given to the writer must arrive as the first pixel's alpha.
  EXPECT_EQ(arx_host::hostImage(&png)->pixels[3], 0x44);
}

TEST_F(DefinitionLoading, TheActiveNameComesFirstAndAMissingOneFallsBackToTheSource) {
  TestCodec codec;
  install(codec);
  // The two files differ in size, so size() tells which one was read: 4 x 4 for the active, 2 x 2
  // for the source.
  std::wstring active = testImage("active.tst", 4, 4, 8), source = testImage("source.tst", 2, 2, 8);
  AcDbRasterImageDef both;
  both.setSourceFileName(source.c_str());
  both.setActiveFileName(active.c_str());
  ASSERT_EQ(both.load(), Acad::eOk);
  EXPECT_EQ(both.size(), AcGeVector2d(4, 4));

  AcDbRasterImageDef moved;
  moved.setSourceFileName(source.c_str());
  // Nothing writes gone.tst, so the active name points at no file.
  moved.setActiveFileName(m_dir.wfile("gone.tst").c_str());
  ASSERT_EQ(moved.load(), Acad::eOk);
  EXPECT_EQ(moved.size(), AcGeVector2d(2, 2));
  EXPECT_EQ(std::wstring(moved.activeFileName()), source) << "the file found becomes the active name";
}

TEST_F(DefinitionLoading, AFailedLoadReturnsAnErrorAndLeavesTheDefinitionUnloaded) {
  std::ofstream(m_dir.file("text.tst")) << "not an image of any format";
  struct Case {
    const char* what;              // how it fails
    TestCodecBehaviour behaviour;  // the codec's fault
    const char* file;              // the source file, in the test's folder
    Acad::ErrorStatus status;      // what load() answers
  };
  // Starts from the default behaviour and changes one field, so that each case has a single fault.
  auto fault = [](auto change) {
    TestCodecBehaviour b;
    change(b);
    return b;
  };
  // Only a file that is not there gives eFileNotFound; once it exists, every fault ends in
  // eFileAccessErr. The image written below has five rows, so stopping after two falls short.
  const Case cases[] = {
      {"missing file", {}, "nothing.tst", Acad::eFileNotFound},
      {"no codec recognises it", {}, "text.tst", Acad::eFileAccessErr},
      {"open refused", fault([](auto& b) { b.failOpen = true; }), "image.tst", Acad::eFileAccessErr},
      {"open throws", fault([](auto& b) { b.throwInOpen = true; }), "image.tst", Acad::eFileAccessErr},
      {"no frame", fault([](auto& b) { b.noFrame = true; }), "image.tst", Acad::eFileAccessErr},
      {"no row iterator", fault([](auto& b) { b.noIterator = true; }), "image.tst", Acad::eFileAccessErr},
      {"rows end early", fault([](auto& b) { b.rowsBeforeEnd = 2; }), "image.tst", Acad::eFileAccessErr},
      {"wrong row size", fault([](auto& b) { b.rowSizeDelta = 4; }), "image.tst", Acad::eFileAccessErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestCodec codec(c.behaviour);
    install(codec);
    testImage("image.tst", 6, 5, 32);
    AcDbRasterImageDef definition;
    definition.setSourceFileName(m_dir.wfile(c.file).c_str());
    EXPECT_EQ(definition.load(), c.status);
    EXPECT_FALSE(definition.isLoaded());
    EXPECT_EQ(definition.size(), AcGeVector2d(0, 0));
    // For most cases the file was found, yet its name must not become the active one when the load
    // fails.
    EXPECT_EQ(definition.activeFileName(), nullptr);
    EXPECT_EQ(arx_host::hostImage(&definition), nullptr);
    // Checked while the definition is still alive, so the load itself must have cleaned up rather
    // than the definition's destructor.
    EXPECT_EQ(atil_test::liveObjects(), kNoneAlive) << "files, frames and iterators destroyed";
    getAdHostImageAppServices()->unregisterFormatCodec(codec);
  }
}

}  // namespace
