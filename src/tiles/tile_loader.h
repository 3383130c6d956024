// TileLoader: decodes one image's tiles on a worker thread of its own.
//
// The renderer (main thread) asks for tiles by key and later finds them in the
// cache; failed keys of the current generation wait in a set until collected.
// Results never come back through callbacks. A new generation drops every
// request still queued, so the worker only decodes what the current view needs.
//
// Thread safety: all public operations may be called from any thread but the
// worker (the renderer calls them from the main thread); each takes `mutex`,
// which also guards the whole of the cache, and none holds it while decoding.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/cached_tile.h"
#include "tiles/tile_cache.h"
#include "tiles/tile_decode_fn.h"
#include "tiles/tile_request.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class TileLoader {
 public:
  // Starts the worker; throws std::system_error if the thread cannot start.
  // `cache` must outlive the loader. An empty `decodeTile` fails every request.
  TileLoader(TileCache& cache, TileDecodeFn decodeTile);
  // Stops the worker after the decode in progress, if any; queued requests are
  // abandoned. Never called from the worker itself.
  ~TileLoader();
  TileLoader(const TileLoader&) = delete;
  TileLoader& operator=(const TileLoader&) = delete;

  // Queues `key` unless it is cached (which marks it most recently used) or
  // already queued. A key that failed before may be asked for again.
  void request(const OrvelleCore::CacheKey& key);
  // The cached tile for `key`, or empty.
  std::shared_ptr<const OrvelleCore::CachedTile> lookup(const OrvelleCore::CacheKey& key);
  // True once for each failed decode of `key` in the current generation.
  bool takeFailure(const OrvelleCore::CacheKey& key);
  // Makes `newGeneration` current and forgets every queued request and every
  // uncollected failure. Cached tiles stay; a decode in progress completes.
  void beginGeneration(std::uint64_t newGeneration);

 private:
  void workerLoop();
  // Runs the decode function for `key` without any lock held; null on failure.
  std::shared_ptr<const OrvelleCore::CachedTile> decode(const OrvelleCore::CacheKey& key);

  TileCache* const cache;                      // the renderer's cache (not owned)
  const TileDecodeFn decodeTile;               // the decoder call; may be empty
  std::mutex mutex;                            // guards every field below and the whole of *cache
  std::condition_variable wakeUp;              // a request was queued, or the loader is stopping
  std::deque<TileRequest> queue;               // pending requests, first in first out
  std::set<OrvelleCore::CacheKey> queuedKeys;  // keys now in queue; never queued twice
  std::set<OrvelleCore::CacheKey> failedKeys;  // current generation's failures not yet collected
  std::uint64_t generation = 0;                // current generation
  bool stopping = false;                       // set once, by the destructor
  std::thread worker;                          // runs workerLoop; started last, joined first
};
