/*
 * Opens .sid images and decodes scenes from them, with a non-null m_tiles marking a reader as
 * open. Opening checks the header prefix, the whole header, the index placement and, for a stored
 * image, each index entry, then sets up the tile source and metadata. A read plans the scene,
 * checks the caller's buffer against the plan, gathers the needed tiles in m_window and renders
 * from there into the caller's planes. m_window and m_tile are scratch memory reused between
 * reads, so two reads on one reader must not overlap.
 */
#include "sid_reader.h"

#include "procedural_tile_source.h"
#include "regular_file.h"
#include "resample.h"
#include "scene_plan.h"
#include "sidformat/checksum.h"
#include "sidformat/image_limits.h"
#include "sidformat/patterns.h"
#include "sidformat/sample_types.h"
#include "stored_tile_source.h"
#include "test_state.h"
#include "unique_fd.h"
#include "utf8_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace lti_impl {

using namespace sidformat;
using LizardTech::LT_STATUS;

namespace {

constexpr size_t kKeptWindowBytes = 64u << 20;  // a larger window is freed after its read

// Reads and checks a stored image's tile index.
Status readIndex(NativeFile fd, const Header& header, std::uint32_t headerSize, std::uint64_t fileSize,
                 const PyramidLayout& layout, std::vector<IndexEntry>* index) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(header.tileCount * kIndexEntryBytes);  // within the file, checked by checkIndexPlacement
    index->resize(header.tileCount);
  } catch (const std::bad_alloc&) {
    return kStsOpenOutOfMemory;
  }
  if (!readFully(fd, bytes.data(), bytes.size(), header.indexOffset)) return kStsOpenIoError;
  // The checksum covers the raw bytes, so it is compared before any entry is parsed.
  if (checksum64(bytes.data(), bytes.size()) != header.indexChecksum) return kStsCorruptIndex;

  const std::uint64_t sampleBytes = std::uint64_t{header.bands} * bytesPerSample(header.dataType);
  for (int k = 0; k < layout.levelCount(); ++k) {
    for (std::int32_t ty = 0; ty < layout.level(k).tilesDown; ++ty) {
      for (std::int32_t tx = 0; tx < layout.level(k).tilesAcross; ++tx) {
        const std::uint64_t n = layout.tileNumber(k, tx, ty);
        const IndexEntry e = parseIndexEntry(bytes.data() + n * kIndexEntryBytes);
        const PixelRect rect = layout.tileRect(k, tx, ty);
        // Edge tiles are smaller, so the expected size comes from the tile's own rectangle: 44 x
        // 256 pixels of 3 uint16 bands give 44 * 256 * 6 = 67584 bytes.
        const std::uint64_t raw = std::uint64_t(rect.width) * std::uint64_t(rect.height) * sampleBytes;
        // The offset is compared with the file size before the subtraction, which is unsigned and
        // would otherwise wrap. In a file of 1000 bytes, offset 900 with 100 compressed bytes
        // passes and with 101 fails.
        if (e.rawSize != raw || e.compressedSize == 0 || e.offset < headerSize || e.offset > fileSize ||
            e.compressedSize > fileSize - e.offset) {
          return kStsTileBeyondFile;
        }
        (*index)[n] = e;
      }
    }
  }
  return kOk;
}

}  // namespace

SidReader::SidReader() { readerCreated(); }
SidReader::~SidReader() { readerDestroyed(); }

// The reader deletes itself, so it must have been created with new and must not be touched after
// this call.
void SidReader::release() const { delete this; }

// The injected failure is taken first, so even a reader that is already open reports it. A second
// open of an open reader is refused and leaves its image in place.
LT_STATUS SidReader::openFile(const LizardTech::LTFileSpec& file, bool /*useWorldFile*/,
                              LizardTech::MrSIDMemoryUsage /*memoryUsage*/, LizardTech::MrSIDStreamUsage /*streamUsage*/) {
  if (takeOpenFailure()) return kStsInjectedOpenFailure;
  deliverPendingOpenFault(file.path());
  if (m_tiles) return kStsAlreadyInitialized;
  const Status status = open(file);
  // open() can fail after it has built m_layout, so a failure clears the partial state. With
  // m_tiles null, reads report an uninitialized reader and another open may be tried.
  if (status != kOk) {
    m_header = Header{};
    m_layout.reset();
    m_tiles.reset();
  }
  return status;
}

Status SidReader::open(const LizardTech::LTFileSpec& file) {
  const auto path = widePathToUtf8(file.path());
  if (!path || path->empty()) return kStsBadPath;
  std::uint64_t fileSize = 0;
  FileIdentity identity;
  UniqueFd fd = openRegularFile(file.path(), &fileSize, &identity);
  if (!fd.valid()) return kStsCannotOpenFile;

  std::uint8_t prefix[kFixedHeaderBytes];
  // A file shorter than the fixed header is read only as far as it goes, so checkHeaderPrefix
  // judges its length instead of the read failing.
  const size_t available = static_cast<size_t>(std::min<std::uint64_t>(fileSize, sizeof prefix));
  if (!readFully(fd.get(), prefix, available, 0)) return kStsOpenIoError;
  std::uint32_t headerSize = 0;
  if (Status s = checkHeaderPrefix(prefix, available, fileSize, &headerSize); s != kOk) return s;
  std::vector<std::uint8_t> headerBytes(headerSize);  // at most about 1 MiB, and within the file
  // Reads from offset 0 again, so headerBytes holds the prefix too.
  if (!readFully(fd.get(), headerBytes.data(), headerSize, 0)) return kStsOpenIoError;
  Header header;
  if (Status s = parseHeader(headerBytes.data(), headerSize, &header); s != kOk) return s;
  if (Status s = checkIndexPlacement(header, headerSize, fileSize); s != kOk) return s;

  m_layout.emplace(header.width, header.height, header.tileSize);
  if (header.kind == Kind::Stored) {
    std::vector<IndexEntry> index;
    if (Status s = readIndex(fd.get(), header, headerSize, fileSize, *m_layout, &index); s != kOk) return s;
    // The tile source takes over the file handle and the index. For a procedural image the handle
    // closes when this function returns.
    m_tiles = StoredTileSource::create(std::move(fd), std::move(index), *m_layout);
    if (!m_tiles) return kStsOpenOutOfMemory;
  } else {
    m_tiles = std::make_unique<ProceduralTileSource>(*patternFromName(header.pattern), header.width, header.height,
                                                     header.bands, header.dataType);
  }

  const auto type = static_cast<LTIDataType>(header.dataType);
  m_pixel = LizardTech::LTIPixel(type, header.bands);
  const std::uint16_t rangeBands = header.hasRange ? header.bands : 0;
  m_rangeMin = LizardTech::LTIPixel(type, rangeBands);
  m_rangeMax = LizardTech::LTIPixel(type, rangeBands);
  for (std::uint16_t b = 0; b < rangeBands; ++b) {
    m_rangeMin.getSample(b).setValueFromDouble(header.rangeMin[b]);
    m_rangeMax.getSample(b).setValueFromDouble(header.rangeMax[b]);
  }
  const GeoFields& g = header.geo;
  // Must precede the move of header below, because g and the WKT text still refer to it.
  m_geo = LizardTech::LTIGeoCoord(g.x, g.y, g.xRes, g.yRes, g.xRot, g.yRot, header.wkt.c_str());
  m_header = std::move(header);
  // Counters are zeroed before the level count is stored, so a thread in decodedTilesByLevel that
  // sees the new count never sees stale counters.
  for (auto& count : m_decoded) count = 0;
  m_levelCount = m_layout->levelCount();
  m_file = identity;
  return kOk;
}

LT_STATUS SidReader::decodeScene(const LizardTech::LTIScene& scene, LizardTech::LTISceneBuffer& buffer) {
  waitWhileReadsHeld();
  if (takeReadFailure()) return kStsInjectedReadFailure;
  // Everything below uses m_layout and m_header, which are filled only once a file is open.
  if (!m_tiles) return kStsNotInitialized;
  deliverPendingDecodeFault(m_file);
  ScenePlan plan;
  const SceneRequest request{scene.getUpperLeftCol(), scene.getUpperLeftRow(), scene.getNumCols(),
                             scene.getNumRows(), scene.getMagnification()};
  // The plan's per-column and per-row vectors grow with the requested scene size, so a huge scene
  // can run out of memory here.
  try {
    if (Status s = planScene(request, m_header.width, m_header.height, *m_layout, &plan); s != kOk) return s;
  } catch (const std::bad_alloc&) {
    return kStsReadOutOfMemory;
  }
  // Rendering writes outWidth x outHeight samples per band, so size, band count and sample type
  // must all match before any plane is written.
  if (buffer.getNumCols() != static_cast<std::uint32_t>(plan.outWidth) ||
      buffer.getNumRows() != static_cast<std::uint32_t>(plan.outHeight)) {
    return kStsBufferSizeMismatch;
  }
  if (buffer.getPixelProps().getNumBands() != m_header.bands ||
      buffer.getPixelProps().getDataType() != m_header.dataType) {
    return kStsBufferLayoutMismatch;
  }
  std::vector<void*> planes(m_header.bands);
  for (std::uint16_t b = 0; b < m_header.bands; ++b) {
    planes[b] = buffer.getBandData(b);
    if (planes[b] == nullptr) return kStsNullPlane;
  }

  const Status status = decodeWindow(plan.level, plan);
  if (status == kOk) renderScene(m_header.dataType, m_header.bands, m_window.data(), plan, planes.data());
  // Swapping with an empty vector gives the memory back, which clear() would not. A window of 2048
  // x 2048 pixels with 3 float64 bands takes 96 MiB and is freed, also after a failed decode.
  if (m_window.capacity() > kKeptWindowBytes) std::vector<std::uint8_t>().swap(m_window);
  return status;
}

// Each level halves the magnification: 5 levels give 2^-4 = 0.0625. Before a file is open the
// result is 1.
double SidReader::getMinMagnification() const {
  const int levels = m_levelCount.load();
  return levels > 0 ? std::ldexp(1.0, 1 - levels) : 1.0;
}

// Decodes every tile of the level that meets the plan's window, once each,
// and copies the part inside the window into m_window, band after band.
Status SidReader::decodeWindow(int level, const ScenePlan& plan) {
  const size_t sample = bytesPerSample(m_header.dataType);
  const size_t windowW = static_cast<size_t>(plan.x.last - plan.x.first + 1);
  const size_t windowH = static_cast<size_t>(plan.y.last - plan.y.first + 1);
  const size_t windowPlane = windowW * windowH * sample;
  const auto side = static_cast<std::int32_t>(m_layout->tileSize());
  try {
    m_window.resize(windowPlane * m_header.bands);
    // Sized for a full tile, so smaller edge tiles fit as well.
    m_tile.resize(static_cast<size_t>(side) * static_cast<size_t>(side) * m_header.bands * sample);
  } catch (const std::bad_alloc&) {
    return kStsReadOutOfMemory;
  }

  // Both ends are inclusive: with 256-pixel tiles, a window over rows 300 to 700 needs tile rows 1
  // and 2.
  for (std::int32_t ty = plan.y.first / side; ty <= plan.y.last / side; ++ty) {
    for (std::int32_t tx = plan.x.first / side; tx <= plan.x.last / side; ++tx) {
      const PixelRect rect = m_layout->tileRect(level, tx, ty);
      // A failure leaves m_window partly filled; decodeScene then skips rendering, so the caller's
      // planes stay untouched.
      if (Status s = m_tiles->decode(level, tx, ty, rect, m_tile.data()); s != kOk) return s;
      m_decoded[static_cast<size_t>(level)].fetch_add(1, std::memory_order_relaxed);

      // The part of the tile inside the window.
      const std::int32_t x0 = std::max(rect.x, plan.x.first), x1 = std::min(rect.x + rect.width - 1, plan.x.last);
      const std::int32_t y0 = std::max(rect.y, plan.y.first), y1 = std::min(rect.y + rect.height - 1, plan.y.last);
      const size_t runBytes = static_cast<size_t>(x1 - x0 + 1) * sample;
      // Bands in m_tile are packed by the tile's actual size, not the full tile side, so the
      // stride shrinks with an edge tile.
      const size_t tilePlane = static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height) * sample;
      for (std::uint16_t b = 0; b < m_header.bands; ++b) {
        const std::uint8_t* src = m_tile.data() + b * tilePlane;
        std::uint8_t* dst = m_window.data() + b * windowPlane;
        for (std::int32_t y = y0; y <= y1; ++y) {
          // Source and target columns count from different origins. For window columns 300 to 700,
          // the tile at 256 copies 212 samples from its column 44 to window column 0, and the tile
          // at 512 copies 189 samples to window column 212.
          std::memcpy(dst + (static_cast<size_t>(y - plan.y.first) * windowW + static_cast<size_t>(x0 - plan.x.first)) * sample,
                      src + (static_cast<size_t>(y - rect.y) * static_cast<size_t>(rect.width) + static_cast<size_t>(x0 - rect.x)) * sample,
                      runBytes);
        }
      }
    }
  }
  return kOk;
}

// Each counter is read on its own, so during a read the result is no single snapshot. Tiles
// decoded before a read failed stay counted, and before a file is open the list is empty.
std::vector<std::uint64_t> SidReader::decodedTilesByLevel() const {
  std::vector<std::uint64_t> counts(static_cast<size_t>(m_levelCount.load()));
  for (size_t k = 0; k < counts.size(); ++k) counts[k] = m_decoded[k].load(std::memory_order_relaxed);
  return counts;
}

}  // namespace lti_impl
