// TileLoader: decodes one image's tiles in the background, on the threads of
// a decode pool shared with the other images.
//
// The renderer (main thread) asks for tiles by key and later finds them in the
// pool's cache; failed keys of the current generation wait in a set until
// collected. Results never come back through callbacks. A new generation drops
// every request still queued, so the pool only decodes what the current view
// needs.
//
// Thread safety: all public operations may be called from any thread but a
// pool thread (the renderer calls them from the main thread); each takes the
// pool's mutex, which guards this loader's queue state and the cache, and none
// holds it while decoding.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/cached_tile.h"
#include "tiles/decode_pool.h"
#include "tiles/region_blocks.h"
#include "tiles/tile_cache.h"
#include "tiles/tile_decode_fn.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// Whether a loader's decode function may run on several threads at once
// (it enters a reader of its own for each call).
enum class DecodeCalls { OneAtATime, Concurrent };

class TileLoader {
 public:
  // A loader on `pool`, which must outlive it; starts the pool's threads if
  // none run (std::system_error if they cannot start). An empty `decodeTile`
  // fails every request.
  TileLoader(DecodePool& pool, TileDecodeFn decodeTile);
  // The same, cutting the regions asked for by requestRegion into `blocks`.
  // With `decodeInto`, every tile is decoded straight into its own pixels
  // (`decodeTile`, which may then be empty, serves only a grid that cuts
  // nothing); with concurrent decode calls too, a region a view waits for is
  // decoded in pieces on several of the pool's threads at once, each straight
  // into its rows of the region.
  TileLoader(DecodePool& pool, TileDecodeFn decodeTile, const BlockGrid& blocks,
             DecodeCalls calls = DecodeCalls::OneAtATime, TileDecodeIntoFn decodeInto = {});
  // A loader with a pool of one thread of its own over `cache`, which must
  // outlive it.
  TileLoader(TileCache& cache, TileDecodeFn decodeTile);
  // Drops the queued requests and waits for this loader's decode in progress,
  // if any. Never called from a pool thread.
  ~TileLoader();
  TileLoader(const TileLoader&) = delete;
  TileLoader& operator=(const TileLoader&) = delete;

  // Queues `key` unless it is cached (which marks it most recently used) or
  // already queued. A key that failed before may be asked for again.
  void request(const OrvelleCore::CacheKey& key);
  // As request, for a region of a view: where the loader has a block grid,
  // the region is copied together from the parts held of the level's
  // blocks, and only what they lack is decoded (a failed decode of a block
  // fails the region).
  void requestRegion(const OrvelleCore::CacheKey& key);
  // As request, but decoded only when no other request of any loader on the
  // pool waits (an overview, which must never delay what a view shows); cut
  // into blocks like a region, it stops between two blocks for such a
  // request and goes on after it.
  void requestInBackground(const OrvelleCore::CacheKey& key);
  // The cached tile for `key`, or empty.
  std::shared_ptr<const OrvelleCore::CachedTile> lookup(const OrvelleCore::CacheKey& key);
  // True once for each failed decode of `key` in the current generation.
  bool takeFailure(const OrvelleCore::CacheKey& key);
  // Makes `newGeneration` current and forgets every queued request and every
  // uncollected failure. Cached tiles stay; a decode in progress completes.
  void beginGeneration(std::uint64_t newGeneration);

 private:
  friend class DecodePool;

  void enqueue(const TileRequest& request);
  // Drops the entries of heldParts whose parts the cache evicted, once it
  // has grown past its bound: a long session meets many more blocks than
  // the cache can hold.
  void forgetEvictedPartsLocked();
  // Runs the decode function for `key` without any lock held; null on failure.
  std::shared_ptr<const OrvelleCore::CachedTile> decode(const OrvelleCore::CacheKey& key) const;
  // Decodes `part` of the level of `mag` into its rows of `tile`, which
  // holds `at`; false on failure. Never throws; no lock held.
  bool decodeRowsOf(OrvelleCore::CachedTile& tile, const LevelRect& at, const LevelRect& part, double mag) const;
  // The tile for `request`, decoded whole or from blocks. Called by a pool
  // thread with `lock` (the pool's mutex) held and `decoding` set; returns
  // with it held. Null on failure, and for a region whose view was
  // abandoned while its blocks decoded (the blocks decoded so far stay).
  // `yielded` tells a background request that stopped between blocks for a
  // request a view waits for: no failure, to be queued again.
  std::shared_ptr<const OrvelleCore::CachedTile> produce(const TileRequest& request,
                                                         std::unique_lock<std::mutex>& lock, bool& yielded);
  std::shared_ptr<const OrvelleCore::CachedTile> assembleFromBlocks(const TileRequest& request,
                                                                    std::unique_lock<std::mutex>& lock,
                                                                    bool& yielded);
  // The part of `need`'s block held now, with its key and rectangle; null
  // when none is (an evicted part is forgotten here). `lock` held.
  std::shared_ptr<const OrvelleCore::CachedTile> heldPartLocked(const BlockNeed& need, OrvelleCore::CacheKey& key,
                                                                 LevelRect& rect);
  // A region none of whose blocks holds anything: decoded whole in one
  // call, then cut into its blocks' parts for the regions after it. `lock`
  // held on entry and return.
  std::shared_ptr<const OrvelleCore::CachedTile> decodeWholeIntoBlocks(const TileRequest& request,
                                                                       const std::vector<BlockNeed>& needs,
                                                                       std::unique_lock<std::mutex>& lock);
  // Whether `request` is decoded in pieces on several threads: a region a
  // view waits for, with decode functions that allow it.
  bool decodesInPieces(const TileRequest& request) const;
  // The region of `request` decoded whole: in pieces where it may be, else
  // in one call. `lock` held on entry and return.
  std::shared_ptr<const OrvelleCore::CachedTile> decodeRegion(const TileRequest& request,
                                                              std::unique_lock<std::mutex>& lock);
  // Decodes each of `rects` of the level of `mag` on the pool's threads at
  // once; null entries for those that failed. `lock` held on entry and return.
  std::vector<std::shared_ptr<const OrvelleCore::CachedTile>> decodeInPieces(const std::vector<LevelRect>& rects,
                                                                             double mag,
                                                                             std::unique_lock<std::mutex>& lock);
  // As assembleFromBlocks for a region a view waits for, some of whose
  // blocks are held: what every block lacks is decoded at once, in pieces.
  std::shared_ptr<const OrvelleCore::CachedTile> assembleInPieces(const TileRequest& request,
                                                                  const std::vector<BlockNeed>& needs,
                                                                  std::unique_lock<std::mutex>& lock);

  std::unique_ptr<DecodePool> ownPool;         // a pool of its own, if built on a cache
  DecodePool* const pool;                      // where it queues and caches
  const TileDecodeFn decodeTile;               // the decoder call; may be empty
  const TileDecodeIntoFn decodeInto;           // the same into rows given; used with a grid only, may be empty
  const BlockGrid blocks;                      // how regions are cut; side 0 = decoded whole
  const DecodeCalls calls;                     // whether decodeTile may run on several threads at once
  std::uint64_t owner = 0;                     // its tiles' owner id in the pool's cache
  // Its blocks' parts are cached apart from its tiles, whose keys they may share.
  std::uint64_t partOwner() const { return owner + 1; }
  // Guarded by the pool's mutex:
  std::set<OrvelleCore::CacheKey> queuedKeys;  // keys now queued; never queued twice
  std::set<OrvelleCore::CacheKey> failedKeys;  // current generation's failures not yet collected
  // The key of the part held of each block (whole block key to part key);
  // an entry whose part the cache evicted is dropped when next met.
  std::map<OrvelleCore::CacheKey, OrvelleCore::CacheKey> heldParts;
  static constexpr std::size_t kMinHeldPartsBound = 4096;
  std::size_t heldPartsBound = kMinHeldPartsBound;  // heldParts is swept of evicted parts past this size
  std::uint64_t generation = 0;                // current generation
  bool decoding = false;                       // a pool thread decodes for it now
};
