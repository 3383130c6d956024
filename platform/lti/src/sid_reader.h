// The decoder's reader of .sid files: opens and validates a file, reports its
// metadata and decodes scenes tile by tile from the level that serves the
// magnification.
#pragma once

#include "lti/lti_dsdk.h"
#include "scene_plan.h"
#include "sidformat/pyramid_layout.h"
#include "sidformat/sid_header.h"
#include "test_state.h"
#include "tile_source.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace lti_impl {

// One thread at a time may use a reader; decodedTilesByLevel may be called
// from any thread. Different readers share nothing and run in parallel.
class SidReader final : public LizardTech::MrSIDImageReader {
 public:
  SidReader();
  ~SidReader() override;

  void release() const override;
  double getMinMagnification() const override;

  LizardTech::lt_uint32 getWidth() const override { return static_cast<LizardTech::lt_uint32>(m_header.width); }
  LizardTech::lt_uint32 getHeight() const override { return static_cast<LizardTech::lt_uint32>(m_header.height); }
  const LizardTech::LTIPixel& getPixelProps() const override { return m_pixel; }
  const LizardTech::LTIPixel& getMinDynamicRange() const override { return m_rangeMin; }
  const LizardTech::LTIPixel& getMaxDynamicRange() const override { return m_rangeMax; }
  const LizardTech::LTIGeoCoord& getGeoCoord() const override { return m_geo; }

  std::vector<std::uint64_t> decodedTilesByLevel() const;

 protected:
  LizardTech::LT_STATUS openFile(const LizardTech::LTFileSpec& file, bool useWorldFile,
                                 LizardTech::MrSIDMemoryUsage memoryUsage,
                                 LizardTech::MrSIDStreamUsage streamUsage) override;
  LizardTech::LT_STATUS decodeScene(const LizardTech::LTIScene& scene, LizardTech::LTISceneBuffer& buffer) override;

 private:
  static constexpr int kMaxLevels = 32;  // far above the 12 levels of the largest image

  sidformat::Status open(const LizardTech::LTFileSpec& file);
  sidformat::Status decodeWindow(int level, const ScenePlan& plan);

  sidformat::Header m_header;                            // the file's header; zero sizes until open
  std::optional<sidformat::PyramidLayout> m_layout;      // levels and tiles, once open
  std::unique_ptr<TileSource> m_tiles;                   // where tiles come from, once open
  LizardTech::LTIPixel m_pixel;                          // sample type and band count
  LizardTech::LTIPixel m_rangeMin;                       // dynamic range minimum; zero bands when absent
  LizardTech::LTIPixel m_rangeMax;                       // dynamic range maximum; zero bands when absent
  LizardTech::LTIGeoCoord m_geo;                         // georeference and WKT
  std::vector<std::uint8_t> m_window;                    // the decoded window of the current read
  std::vector<std::uint8_t> m_tile;                      // one decoded tile
  std::array<std::atomic<std::uint64_t>, kMaxLevels> m_decoded{};  // tiles decoded per level since open
  std::atomic<int> m_levelCount{0};                      // levels of the open image, 0 before
  FileIdentity m_file;                                   // the open file's identity, for injected faults
};

}  // namespace lti_impl
