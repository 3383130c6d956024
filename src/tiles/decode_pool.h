// DecodePool: the decode threads and the tile cache that the tile loaders of
// every deep-zoom session share.
//
// Each loader queues its requests here, tagged with itself and its
// generation; a thread takes the oldest request whose loader is not already
// decoding, so one image is never decoded by two threads at once (its reader
// is entered by one thread at a time anyway) and each loader sees its tiles
// in the order it asked for them; background requests (overviews) are
// taken only when no other runnable request waits. A loader's new
// generation or its end drops its queued requests at once, so the images on
// screen are not kept waiting behind those that left it. Threads run only while some loader is attached:
// the plug-in leaves none behind when its last session goes.
//
// A region a view waits for may be cut into pieces that several threads
// decode at once, each through a reader of its own (runPieces): up to the
// pool's view threads then decode, and as many regions of different images
// a view waits for may decode at once (a thread free takes such a region
// before it helps with the pieces of another); background requests use at
// most its thread count (one image a thread). The extra readers that opens are
// bounded and counted against the cache's budget (admitReader), and readers
// idle for a while are closed by a thread with nothing else to do. The
// threads run below normal priority, so that the host's main thread never
// waits for a processor while they decode.
//
// Thread safety: every member is guarded by `mutex`, which also guards the
// cache and the attached loaders' queues and failure sets; it is never held
// while decoding. Attaching and detaching may be called from any thread but
// a pool thread.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/tile_cache.h"
#include "tiles/tile_request.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ImageReaders;
class TileLoader;

class DecodePool {
 public:
  // The process's pool: default thread count, a cache of kDefaultCacheBudget.
  static DecodePool& shared();
  // Hardware threads less one (the host's main thread), at least 1, at most 4.
  static int defaultThreadCount();
  // Hardware threads, at least 1, at most 16: a view waiting for its region
  // leaves the main thread idle.
  static int defaultViewThreadCount();
  // What one extra reader of a file is counted as against the cache's
  // budget: its decode buffers.
  static constexpr std::uint64_t kReaderBytes = 8ull << 20;
  // Extra readers idle this long are closed.
  static constexpr std::chrono::milliseconds kReaderIdleTime{5000};
  // Decoded tiles of all sessions together: 256 MiB, sixteen 2048-pixel
  // squares or about thirty full-HD screens of detail.
  static constexpr std::uint64_t kDefaultCacheBudget = 268435456;

  // A pool with a cache of its own; `viewThreadCount` (at least the thread
  // count) threads decode the pieces of a region a view waits for.
  DecodePool(std::uint64_t cacheBudgetBytes, int threadCount, int viewThreadCount = 0);
  // A pool over `cache`, which must outlive it.
  DecodePool(TileCache& cache, int threadCount);
  ~DecodePool();  // no loader may still be attached
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  int threadCount() const { return threads; }
  int viewThreadCount() const { return viewThreads; }
  // Sets both counts as the constructor does; false (nothing changed) while
  // a loader is attached. For benchmarks that compare thread counts.
  bool setThreadCounts(int threadCount, int viewThreadCount);
  // Extra readers open now, of every image, and the bytes they count for in the cache.
  std::size_t extraReaders();
  std::uint64_t reservedBytes();

  // Called by ImageReaders (never with the pool's mutex held): admits one
  // more extra reader of `asking`, closing an idle extra reader of another
  // image when the bound is reached; false when none may open. Each admitted
  // reader is counted against the cache's budget until leaveReader.
  bool admitReader(const ImageReaders& asking);
  void leaveReader();
  // The reader sets whose idle readers the pool closes, and that it may ask
  // for an idle reader; `readers` must unregister before it goes.
  void registerReaders(ImageReaders& readers);
  void unregisterReaders(ImageReaders& readers);
  // Threads running now: threadCount() while a loader is attached, else 0.
  std::size_t runningThreads();
  // Bytes of decoded pixels cached for all loaders.
  std::uint64_t cachedBytes();
  // Nothing queued and nothing being decoded; for diagnostics and benchmarks.
  bool isIdle();

 private:
  friend class TileLoader;

  // One queued request and the loader it is for.
  struct Job {
    TileLoader* loader;
    TileRequest request;
  };

  // Pieces of one region being decoded on several threads.
  struct PieceBatch {
    const std::function<void(std::size_t)>* decodePiece;  // decodes piece i; never throws
    std::size_t count = 0;    // pieces in all
    std::size_t next = 0;     // the next piece not yet taken
    std::size_t running = 0;  // pieces being decoded now
  };

  // Called by TileLoader; `mutex` is taken inside unless said otherwise.
  std::uint64_t attach(TileLoader& loader);  // returns the loader's cache owner id; the next is its parts'
  // Runs decodePiece(i) for i in [0, count) on this thread and on the pool's
  // threads free to help, and returns when every piece has run. Called by a
  // pool thread with `lock` (the pool's mutex) held; returns with it held.
  void runPieces(std::size_t count, const std::function<void(std::size_t)>& decodePiece,
                 std::unique_lock<std::mutex>& lock);
  // Whether pieces run on more than one thread.
  bool decodesInPieces() const { return viewThreads > 1; }

  void detach(TileLoader& loader);           // drops its requests, waits for its decode
  void dropJobsLocked(const TileLoader& loader);
  // A request that is not in the background waits: one of `loader`'s, or
  // one whose loader is idle (no thread is free to take it).
  bool viewWaitsLocked(const TileLoader& loader) const;
  // Queues a job again at the back, unless its generation ended or its key
  // was queued meanwhile.
  void requeueLocked(const Job& job);
  void workerLoop();
  // The first job whose loader is idle, a request a view waits for before any
  // background one, or jobs.end().
  std::deque<Job>::iterator nextRunnableLocked();
  // A batch with a piece not yet taken, or null.
  PieceBatch* batchWithPieceLocked();
  // Takes and decodes one piece of `batch`; `lock` held on entry and return.
  void decodeOnePieceLocked(PieceBatch& batch, std::unique_lock<std::mutex>& lock);
  // Closes the extra readers idle for kReaderIdleTime; no lock held.
  void closeIdleReaders();
  // Gives back the places of `count` extra readers; readersMutex held.
  void leaveReadersLocked(std::size_t count);

  std::unique_ptr<TileCache> ownCache;     // the cache, when the pool has its own
  TileCache* const cache;                  // the shared cache
  int threads;                             // background requests decoded at once; set while nothing is attached
  int viewThreads;                         // threads run while loaders are attached; view requests and pieces decoded at once
  const bool dropsTilesOfDetached;         // an own cache forgets a detached loader's tiles
  std::mutex lifecycle;                    // serialises attach and detach (thread start and join)
  std::mutex mutex;                        // guards every field below, the cache and the loaders' queues
  std::condition_variable wakeUp;          // a job was queued, a loader went idle, or stopping
  std::condition_variable loaderIdle;      // a decode ended
  std::condition_variable piecesDone;      // the last running piece of a batch ended
  std::deque<Job> jobs;                    // queued requests of every loader, oldest first
  std::vector<PieceBatch*> batches;        // regions being decoded in pieces, each on its owner's stack
  std::size_t decodesInFlight = 0;         // threads decoding now
  std::size_t attached = 0;                // loaders attached now
  std::uint64_t nextOwner = 0;             // owner id of the next loader attached (two ids each)
  bool stopping = false;                   // the threads are asked to end
  std::vector<std::thread> workers;        // running while attached > 0
  std::mutex readersMutex;                 // guards the two below; taken before `mutex`, never after
  std::vector<ImageReaders*> readerSets;   // the registered reader sets
  std::size_t extraReaderCount = 0;        // extra readers admitted and not yet left
};
