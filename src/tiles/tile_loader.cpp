#include "tiles/tile_loader.h"

#include "tiles/region_pieces.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

TileLoader::TileLoader(DecodePool& sharedPool, TileDecodeFn decode)
    : pool(&sharedPool), decodeTile(std::move(decode)), calls(DecodeCalls::OneAtATime) {
  owner = pool->attach(*this);
}

TileLoader::TileLoader(DecodePool& sharedPool, TileDecodeFn decode, const BlockGrid& grid, DecodeCalls decodeCalls,
                       TileDecodeIntoFn decodeIntoRows)
    : pool(&sharedPool),
      decodeTile(std::move(decode)),
      decodeInto(std::move(decodeIntoRows)),
      blocks(grid),
      calls(decodeCalls) {
  owner = pool->attach(*this);
}

TileLoader::TileLoader(TileCache& cache, TileDecodeFn decode)
    : ownPool(std::make_unique<DecodePool>(cache, 1)),
      pool(ownPool.get()),
      decodeTile(std::move(decode)),
      calls(DecodeCalls::OneAtATime) {
  owner = pool->attach(*this);
}

TileLoader::~TileLoader() { pool->detach(*this); }

void TileLoader::request(const CacheKey& key) { enqueue(TileRequest{key, 0, false, false}); }

void TileLoader::requestRegion(const CacheKey& key) {
  enqueue(TileRequest{key, 0, blocks.cutsRegions(), false});
}

void TileLoader::requestInBackground(const CacheKey& key) {
  enqueue(TileRequest{key, 0, blocks.cutsRegions(), true});
}

void TileLoader::enqueue(const TileRequest& asked) {
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    if (pool->cache->get(asked.key, owner)) return;  // the renderer finds it on its next poll
    if (queuedKeys.count(asked.key) != 0) return;
    TileRequest queued = asked;
    queued.generation = generation;
    pool->jobs.push_back(DecodePool::Job{this, queued});
    try {
      queuedKeys.insert(asked.key);
    } catch (...) {
      pool->jobs.pop_back();  // the queue and queuedKeys must agree
      throw;
    }
  }
  pool->wakeUp.notify_one();
}

std::shared_ptr<const CachedTile> TileLoader::lookup(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(pool->mutex);
  return pool->cache->get(key, owner);
}

bool TileLoader::takeFailure(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(pool->mutex);
  return failedKeys.erase(key) != 0;
}

void TileLoader::beginGeneration(std::uint64_t newGeneration) {
  std::lock_guard<std::mutex> lock(pool->mutex);
  generation = newGeneration;
  pool->dropJobsLocked(*this);
  queuedKeys.clear();
  failedKeys.clear();
}

namespace {

// A tile of `rect`'s size whose pixels its maker fills. Throws std::bad_alloc.
std::shared_ptr<CachedTile> tileOfSize(const LevelRect& rect) {
  auto tile = std::make_shared<CachedTile>();
  tile->width = static_cast<std::int32_t>(rect.x1 - rect.x0);
  tile->height = static_cast<std::int32_t>(rect.y1 - rect.y0);
  tile->pixels.resize(static_cast<std::size_t>(tile->width) * static_cast<std::size_t>(tile->height) * 4);
  return tile;
}

}  // namespace

bool TileLoader::decodeRowsOf(CachedTile& tile, const LevelRect& at, const LevelRect& part, double mag) const {
  const std::size_t rowBytes = static_cast<std::size_t>(tile.width) * 4;
  const RgbaRows rows{tile.pixels.data() + static_cast<std::size_t>(part.y0 - at.y0) * rowBytes +
                          static_cast<std::size_t>(part.x0 - at.x0) * 4,
                      rowBytes, static_cast<std::int32_t>(part.x1 - part.x0),
                      static_cast<std::int32_t>(part.y1 - part.y0)};
  try {
    return decodeInto(keyOfLevelRect(part, mag, blocks), rows);
  } catch (...) {
    return false;
  }
}

std::shared_ptr<const CachedTile> TileLoader::decode(const CacheKey& key) const {
  if (decodeInto && blocks.cutsRegions()) {
    // Straight into the tile: the decoder's pixels are not copied again.
    const LevelRect rect = levelRectOf(key, blocks);
    if (rect.empty()) return {};
    try {
      const std::shared_ptr<CachedTile> tile = tileOfSize(rect);
      if (!decodeRowsOf(*tile, rect, rect, key.mag)) return {};
      return tile;
    } catch (...) {
      return {};  // no memory for the tile
    }
  }
  if (!decodeTile) return {};
  try {
    std::uint64_t byteCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::unique_ptr<std::uint8_t[]> buffer = decodeTile(key, byteCount, width, height);
    if (!buffer) return {};
    auto tile = std::make_shared<CachedTile>();
    tile->pixels.assign(buffer.get(), buffer.get() + byteCount);
    tile->width = width;
    tile->height = height;
    // A tile that cannot be composed would otherwise sit in the cache as a
    // success that the renderer can never show; it is a failed decode.
    if (!OrvelleCore::isUsable(*tile)) return {};
    return tile;
  } catch (...) {
    return {};  // decoder exceptions and allocation failures alike
  }
}

namespace {

// Regions of more blocks than this decode whole: cutting them would only add
// a decoder call per block to a decode that cannot be cached anyway (256
// blocks of 512 x 512 pixels fill the whole cache).
constexpr std::size_t kMaxBlocksPerRegion = 256;

// Releases a held lock for its own lifetime, and takes it again on every path.
class Unlocked {
 public:
  explicit Unlocked(std::unique_lock<std::mutex>& held) : lock(held) { lock.unlock(); }
  ~Unlocked() { lock.lock(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  std::unique_lock<std::mutex>& lock;
};

}  // namespace

void TileLoader::forgetEvictedPartsLocked() {
  if (heldParts.size() <= heldPartsBound) return;
  for (auto it = heldParts.begin(); it != heldParts.end();)
    it = pool->cache->holds(it->second, partOwner()) ? std::next(it) : heldParts.erase(it);
  // Sweeps again only when as many more blocks were met.
  heldPartsBound = std::max(kMinHeldPartsBound, 2 * heldParts.size());
}

std::shared_ptr<const CachedTile> TileLoader::produce(const TileRequest& asked, std::unique_lock<std::mutex>& lock,
                                                      bool& yielded) {
  yielded = false;
  if (asked.fromBlocks) {
    try {
      return assembleFromBlocks(asked, lock, yielded);
    } catch (...) {
      return {};  // no memory for the block list or the region: a failed decode
    }
  }
  Unlocked unlocked(lock);
  return decode(asked.key);
}

std::shared_ptr<const CachedTile> TileLoader::assembleFromBlocks(const TileRequest& asked,
                                                                 std::unique_lock<std::mutex>& lock, bool& yielded) {
  const std::vector<BlockNeed> needs = regionBlocks(asked.key, blocks);
  if (needs.empty() || needs.size() > kMaxBlocksPerRegion) {
    // In one call: pieces pasted together would hold such a region twice.
    Unlocked unlocked(lock);
    return decode(asked.key);
  }
  forgetEvictedPartsLocked();
  // Cut into blocks, a region nothing of which is held would cost a decoder
  // call a block and the decoder's work at every cut; a view waits for it,
  // so it is decoded in one call, or in a few pieces on as many threads. A
  // background request goes block by block, so that it can stop between
  // two for a view.
  if (!asked.background && std::none_of(needs.begin(), needs.end(), [this](const BlockNeed& need) {
        CacheKey key;
        LevelRect rect;
        return heldPartLocked(need, key, rect) != nullptr;
      }))
    return decodeWholeIntoBlocks(asked, needs, lock);
  if (decodesInPieces(asked)) return assembleInPieces(asked, needs, lock);
  const double mag = needs.front().block.mag;
  std::vector<PlacedPart> used(needs.size());  // per block, the part the region is copied from
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const BlockNeed& need = needs[i];
    // The part of the block held now, if the cache still has it.
    CacheKey heldKey;
    LevelRect heldRect;
    const std::shared_ptr<const CachedTile> held = heldPartLocked(need, heldKey, heldRect);
    if (held && heldRect.contains(need.needed)) {
      used[i] = PlacedPart{heldRect, held};
      continue;
    }

    // Decode what the block lacks: the part needed, or the bands around the
    // part held that grow it to hold the part needed too.
    const LevelRect grown = held ? grownPart(heldRect, need.needed, levelRectOf(need.block, blocks)) : need.needed;
    std::shared_ptr<const CachedTile> part;
    {
      Unlocked unlocked(lock);
      std::vector<PlacedPart> pieces;
      if (held) pieces.emplace_back(heldRect, held);
      const std::vector<LevelRect> missing = held ? bandsAround(heldRect, grown) : std::vector<LevelRect>{grown};
      bool decoded = true;
      for (const LevelRect& band : missing) {
        std::shared_ptr<const CachedTile> piece = decode(keyOfLevelRect(band, mag, blocks));
        if (!piece) {
          decoded = false;
          break;
        }
        pieces.emplace_back(band, std::move(piece));
      }
      if (decoded) part = pieces.size() == 1 ? pieces.front().second : pasteParts(grown, pieces);
    }
    if (!part) return {};
    // Cached at once: a region that fails later, or a view abandoned now,
    // keeps what was decoded for the next request that meets the block.
    const CacheKey partKey = keyOfLevelRect(grown, mag, blocks);
    pool->cache->put(partKey, part, partOwner());
    if (held && !(heldKey == partKey)) pool->cache->drop(heldKey, partOwner());  // the grown part holds it
    heldParts[need.block] = partKey;
    used[i] = PlacedPart{grown, std::move(part)};
    if (asked.generation != generation) return {};  // the view moved on: its next region goes first
    if (asked.background && i + 1 < needs.size() && pool->viewWaitsLocked(*this)) {
      yielded = true;  // taken up again behind what the view waits for, from the blocks held
      return {};
    }
  }
  Unlocked unlocked(lock);
  return pasteParts(levelRectOf(asked.key, blocks), used);
}

std::shared_ptr<const CachedTile> TileLoader::heldPartLocked(const BlockNeed& need, CacheKey& key, LevelRect& rect) {
  const auto known = heldParts.find(need.block);
  if (known == heldParts.end()) return {};
  std::shared_ptr<const CachedTile> held = pool->cache->get(known->second, partOwner());
  if (!held) {
    heldParts.erase(known);  // evicted
    return {};
  }
  key = known->second;
  rect = levelRectOf(key, blocks);
  return held;
}

std::shared_ptr<const CachedTile> TileLoader::decodeWholeIntoBlocks(const TileRequest& asked,
                                                                    const std::vector<BlockNeed>& needs,
                                                                    std::unique_lock<std::mutex>& lock) {
  const LevelRect whole = levelRectOf(asked.key, blocks);
  const std::shared_ptr<const CachedTile> region = decodeRegion(asked, lock);
  if (!region) return {};
  // Cached before it is cut: the view shows it while its blocks are made.
  pool->cache->put(asked.key, region, owner);
  std::vector<PlacedPart> parts;
  {
    Unlocked unlocked(lock);
    for (const BlockNeed& need : needs) {
      std::shared_ptr<const CachedTile> part = cutPart(*region, whole, need.needed);
      if (!part) return region;  // not of the key's size: served, but not kept in blocks
      parts.emplace_back(need.needed, std::move(part));
    }
  }
  const double mag = needs.front().block.mag;
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const CacheKey partKey = keyOfLevelRect(parts[i].first, mag, blocks);
    pool->cache->put(partKey, std::move(parts[i].second), partOwner());
    heldParts[needs[i].block] = partKey;
  }
  return region;
}

bool TileLoader::decodesInPieces(const TileRequest& asked) const {
  return calls == DecodeCalls::Concurrent && decodeInto && !asked.background && blocks.cutsRegions() &&
         pool->decodesInPieces();
}

std::shared_ptr<const CachedTile> TileLoader::decodeRegion(const TileRequest& asked,
                                                           std::unique_lock<std::mutex>& lock) {
  if (decodesInPieces(asked)) {
    const LevelRect whole = levelRectOf(asked.key, blocks);
    const std::vector<LevelRect> pieces =
        blockPiecesLargestFirst(whole, blocks.side, static_cast<std::size_t>(pool->viewThreadCount()));
    if (pieces.size() > 1) {
      // Each piece straight into its rows of the region.
      std::shared_ptr<CachedTile> region;
      {
        Unlocked unlocked(lock);
        region = tileOfSize(whole);
      }
      std::vector<char> decoded(pieces.size(), 0);
      const std::function<void(std::size_t)> decodePiece = [&](std::size_t i) {
        decoded[i] = decodeRowsOf(*region, whole, pieces[i], asked.key.mag);
      };
      pool->runPieces(pieces.size(), decodePiece, lock);
      if (std::find(decoded.begin(), decoded.end(), 0) != decoded.end()) return {};
      return region;
    }
  }
  Unlocked unlocked(lock);
  return decode(asked.key);
}

std::vector<std::shared_ptr<const CachedTile>> TileLoader::decodeInPieces(const std::vector<LevelRect>& rects,
                                                                          double mag,
                                                                          std::unique_lock<std::mutex>& lock) {
  std::vector<std::shared_ptr<const CachedTile>> decoded(rects.size());
  // Largest first, so that the threads end together.
  std::vector<std::size_t> order(rects.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&rects](std::size_t a, std::size_t b) { return rects[a].area() > rects[b].area(); });
  const std::function<void(std::size_t)> decodePiece = [&](std::size_t i) {
    decoded[order[i]] = decode(keyOfLevelRect(rects[order[i]], mag, blocks));  // never throws
  };
  pool->runPieces(rects.size(), decodePiece, lock);
  return decoded;
}

std::shared_ptr<const CachedTile> TileLoader::assembleInPieces(const TileRequest& asked,
                                                               const std::vector<BlockNeed>& needs,
                                                               std::unique_lock<std::mutex>& lock) {
  const double mag = needs.front().block.mag;
  // Per block: the part held, and what it grows to with the bands it lacks.
  struct BlockWork {
    std::shared_ptr<const CachedTile> held;  // the part held, or null
    CacheKey heldKey;                        // its key
    LevelRect heldRect;                      // its pixels
    LevelRect grown;                         // the part the region needs it to be
    std::size_t firstBand = 0;               // its bands among `bands`
    std::size_t bandCount = 0;               // 0: the part held serves as it is
  };
  std::vector<BlockWork> work(needs.size());
  std::vector<LevelRect> bands;
  for (std::size_t i = 0; i < needs.size(); ++i) {
    BlockWork& w = work[i];
    w.held = heldPartLocked(needs[i], w.heldKey, w.heldRect);
    if (w.held && w.heldRect.contains(needs[i].needed)) {
      w.grown = w.heldRect;
      continue;
    }
    w.grown = w.held ? grownPart(w.heldRect, needs[i].needed, levelRectOf(needs[i].block, blocks)) : needs[i].needed;
    const std::vector<LevelRect> lacking = w.held ? bandsAround(w.heldRect, w.grown) : std::vector<LevelRect>{w.grown};
    w.firstBand = bands.size();
    w.bandCount = lacking.size();
    bands.insert(bands.end(), lacking.begin(), lacking.end());
  }
  const std::vector<std::shared_ptr<const CachedTile>> decoded = decodeInPieces(bands, mag, lock);

  // Each block whose bands all decoded grows its part; one that failed fails the region.
  std::vector<std::shared_ptr<const CachedTile>> grown(needs.size());
  bool complete = true;
  {
    Unlocked unlocked(lock);
    for (std::size_t i = 0; i < needs.size(); ++i) {
      const BlockWork& w = work[i];
      if (w.bandCount == 0) {
        grown[i] = w.held;
        continue;
      }
      std::vector<PlacedPart> pieces;
      if (w.held) pieces.emplace_back(w.heldRect, w.held);
      for (std::size_t b = w.firstBand; b < w.firstBand + w.bandCount; ++b) {
        if (decoded[b]) pieces.emplace_back(bands[b], decoded[b]);
      }
      if (pieces.size() != w.bandCount + (w.held ? 1 : 0)) {
        complete = false;
        continue;
      }
      grown[i] = pieces.size() == 1 ? pieces.front().second : pasteParts(w.grown, pieces);
      if (!grown[i]) complete = false;
    }
  }
  // Cached at once, whatever happens to the region: the next request that
  // meets a block finds what was decoded.
  std::vector<PlacedPart> used(needs.size());
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const BlockWork& w = work[i];
    if (!grown[i]) continue;
    used[i] = PlacedPart{w.grown, grown[i]};
    if (w.bandCount == 0) continue;
    const CacheKey partKey = keyOfLevelRect(w.grown, mag, blocks);
    pool->cache->put(partKey, grown[i], partOwner());
    if (w.held && !(w.heldKey == partKey)) pool->cache->drop(w.heldKey, partOwner());  // the grown part holds it
    heldParts[needs[i].block] = partKey;
  }
  if (!complete || asked.generation != generation) return {};
  Unlocked unlocked(lock);
  return pasteParts(levelRectOf(asked.key, blocks), used);
}
