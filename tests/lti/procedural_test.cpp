// Procedural images: a few bytes on disk, pixels computed at any level, the
// same pixels a stored rendering of the pattern holds at full resolution.
#include "lti_test_support.h"

#include <filesystem>
#include <set>
#include <tuple>

namespace ltitest {
namespace {


const std::string kPatterns[] = {"gradient", "checker", "rings", "noise"};

sidfile::ImageSpec specOf(int w, int h, int bands, LTIDataType type) {
  sidfile::ImageSpec spec;
  spec.width = w;
  spec.height = h;
  spec.bands = static_cast<std::uint16_t>(bands);
  spec.dataType = type;
  return spec;
}

// The value range the decoder must report for a pattern of this type (none for 8-bit).
std::pair<double, double> nominalRange(LTIDataType type) {
  switch (type) {
    case LTI_DATATYPE_SINT8: return {-128, 127};
    case LTI_DATATYPE_UINT16: return {0, 65535};
    case LTI_DATATYPE_SINT16: return {-32768, 32767};
    case LTI_DATATYPE_UINT32: return {0, 4294967295.0};
    case LTI_DATATYPE_SINT32: return {-2147483648.0, 2147483647.0};
    case LTI_DATATYPE_FLOAT32:
    case LTI_DATATYPE_FLOAT64: return {0, 1000};
    default: return {0, 255};
  }
}

class Procedural : public ::testing::TestWithParam<std::tuple<std::string, LTIDataType>> {
 protected:
  testsupport::TempDir dir;
};

// Every pattern and type: the stored range covers every sample, values vary,
// and two readers compute the same pixels at full and reduced resolution.
TEST_P(Procedural, ValuesStayInTheReportedRangeAndAreDeterministic) {
  const auto [pattern, type] = GetParam();
  std::string error;
  ASSERT_TRUE(sidfile::writeProcedural(dir.file("p.sid"), specOf(1000, 700, 3, type), pattern, &error)) << error;
  ReaderPtr a = openOk(dir.file("p.sid"));
  ReaderPtr b = openOk(dir.file("p.sid"));
  ASSERT_TRUE(a && b);
  const auto [lo, hi] = nominalRange(type);
  if (LizardTech::LTIUtils::getNumBytes(type) == 1) {
    EXPECT_EQ(a->getMinDynamicRange().getNumBands(), 0);
  } else {
    ASSERT_EQ(a->getMinDynamicRange().getNumBands(), 3);
    for (std::uint16_t band = 0; band < 3; ++band) {
      EXPECT_EQ(a->getMinDynamicRange().getSample(band).getValueAsDouble(), lo);
      EXPECT_EQ(a->getMaxDynamicRange().getSample(band).getValueAsDouble(), hi);
    }
  }
  for (double mag : {1.0, 0.25, 0.3}) {
    const Planes pa = readScene(*a, 100, 50, 200, 150, mag);
    const Planes pb = readScene(*b, 100, 50, 200, 150, mag);
    ASSERT_EQ(pa.status, 0u) << mag;
    ASSERT_EQ(pa.bands, pb.bands) << mag;
    for (size_t band = 0; band < 3; ++band) {
      std::set<double> seen;
      for (size_t i = 0; i < 200 * 150; ++i) {
        const double v = sampleAt(pa.bands[band], type, i);
        ASSERT_TRUE(v >= lo && v <= hi) << pattern << " band " << band << " value " << v;
        seen.insert(v);
      }
      EXPECT_GE(seen.size(), 2u) << pattern << " band " << band << " at " << mag << " is constant";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PatternsAndTypes, Procedural,
                         ::testing::Combine(::testing::ValuesIn(kPatterns), ::testing::ValuesIn(kAllTypes)),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_type" +
                                  std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

// What each pattern is: a gradient rises to the right in band 0 and downwards in band 1,
// a checker takes only its two extremes, and the image at a corner of 400000 x 400000.
TEST(ProceduralPatterns, ShapesAreWhatTheirNamesSay) {
  testsupport::TempDir dir;
  std::string error;
  ASSERT_TRUE(sidfile::writeProcedural(dir.file("g.sid"), specOf(512, 512, 2, LTI_DATATYPE_UINT16), "gradient", &error));
  ReaderPtr g = openOk(dir.file("g.sid"));
  ASSERT_TRUE(g);
  const Planes p = readScene(*g, 0, 0, 512, 512, 1.0);
  ASSERT_EQ(p.status, 0u);
  const auto at = [&](int band, int x, int y) { return sampleAt(p.bands[band], LTI_DATATYPE_UINT16, y * 512 + x); };
  EXPECT_LT(at(0, 10, 100), at(0, 400, 100));
  EXPECT_EQ(at(0, 10, 100), at(0, 10, 400));
  EXPECT_LT(at(1, 100, 10), at(1, 100, 400));
  EXPECT_EQ(at(1, 10, 100), at(1, 400, 100));

  ASSERT_TRUE(sidfile::writeProcedural(dir.file("c.sid"), specOf(512, 512, 1, LTI_DATATYPE_UINT8), "checker", &error));
  ReaderPtr c = openOk(dir.file("c.sid"));
  ASSERT_TRUE(c);
  const Planes q = readScene(*c, 0, 0, 512, 512, 1.0);
  ASSERT_EQ(q.status, 0u);
  std::set<std::uint8_t> values(q.bands[0].begin(), q.bands[0].end());
  EXPECT_EQ(values, (std::set<std::uint8_t>{0, 255}));
}

TEST(ProceduralPatterns, HugeImagesTakeFewBytesAndReadAnywhere) {
  testsupport::TempDir dir;
  std::string error;
  ASSERT_TRUE(sidfile::writeProcedural(dir.file("big.sid"), specOf(400000, 400000, 4, LTI_DATATYPE_UINT8), "rings",
                                       &error));
  EXPECT_LT(std::filesystem::file_size(dir.file("big.sid")), 256u);
  ReaderPtr r = openOk(dir.file("big.sid"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->getWidth(), 400000);
  EXPECT_EQ(readScene(*r, 399900, 399950, 100, 50, 1.0).status, 0u);
  EXPECT_EQ(readScene(*r, 0, 0, 400, 400, 0.001).status, 0u);
  EXPECT_EQ(readScene(*r, 12345.5, 20000.25, 300, 200, 0.1).status, 0u);
}

// The stored rendering of a pattern holds, at full resolution, exactly the
// pixels the procedural image computes; its coarser levels are the 2 x 2
// means of its own finer ones.
TEST(ProceduralPatterns, StoredRenderingEqualsTheProceduralImageAtFullResolution) {
  testsupport::TempDir dir;
  for (const std::string& pattern : kPatterns) {
    for (LTIDataType type : {LTI_DATATYPE_UINT8, LTI_DATATYPE_FLOAT32}) {
      std::string error;
      const auto spec = specOf(700, 300, 3, type);
      ASSERT_TRUE(sidfile::writeProcedural(dir.file("p.sid"), spec, pattern, &error)) << error;
      ASSERT_TRUE(sidfile::writeStoredPattern(dir.file("s.sid"), spec, pattern, &error)) << error;
      ReaderPtr p = openOk(dir.file("p.sid"));
      ReaderPtr s = openOk(dir.file("s.sid"));
      ASSERT_TRUE(p && s);
      const Planes full = readScene(*p, 0, 0, 700, 300, 1.0);
      const Planes stored = readScene(*s, 0, 0, 700, 300, 1.0);
      ASSERT_EQ(full.status, 0u);
      EXPECT_EQ(full.bands, stored.bands) << pattern;
      EXPECT_EQ(s->getMinDynamicRange().getNumBands(), p->getMinDynamicRange().getNumBands()) << pattern;

      Raster level0 = makeRaster(700, 300, 3);
      for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < 700 * 300; ++i) level0.v[static_cast<size_t>(b) * 700 * 300 + i] = sampleAt(full.bands[b], type, i);
      }
      const Raster level1 = halve(level0, type);
      expectPlanes(readScene(*s, 0, 0, 350, 150, 0.5), type, [&](int i, int j, int b) { return level1.at(i, j, b); },
                   pattern + " level 1");
    }
  }
}

}  // namespace
}  // namespace ltitest
