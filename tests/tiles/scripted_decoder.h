// A decode function for loader tests: each key's outcome is scripted, every
// call is logged, and chosen keys are held at entry until the test lets them go.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/tile_decode_fn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tiletest {

using OrvelleCore::CacheKey;

// What one decode does.
enum class Outcome {
  Tile,         // a 2 x 2 tile filled with the key's x
  Null,         // no buffer
  Throw,        // std::runtime_error
  ThrowOther,   // an exception of no standard type
  EmptyBuffer,  // a buffer of no bytes and no size
  ShortBuffer,  // 2 x 2 reported, 12 bytes given
};

inline CacheKey keyOf(int x) { return CacheKey{0.5, x, 0, 64, 64}; }

// The decoder's buffer for `outcome`, or null; sets the outputs like a decoder.
inline std::unique_ptr<std::uint8_t[]> produce(Outcome outcome, const CacheKey& key, std::uint64_t& bytes,
                                               std::int32_t& width, std::int32_t& height) {
  switch (outcome) {
    case Outcome::Tile: {
      bytes = 16;
      width = 2;
      height = 2;
      auto buffer = std::make_unique<std::uint8_t[]>(16);
      std::fill_n(buffer.get(), 16, static_cast<std::uint8_t>(key.x));
      return buffer;
    }
    case Outcome::Null:
      return nullptr;
    case Outcome::Throw:
      throw std::runtime_error("decode failed");
    case Outcome::ThrowOther:
      throw 42;
    case Outcome::EmptyBuffer:
      bytes = 0;
      return std::make_unique<std::uint8_t[]>(0);
    case Outcome::ShortBuffer:
      bytes = 12;
      width = 2;
      height = 2;
      return std::make_unique<std::uint8_t[]>(12);
  }
  return nullptr;
}

// Thread safety: the decode function runs on the loader's worker while the
// test thread scripts, holds and inspects; everything is under `mutex`.
class ScriptedDecoder {
 public:
  // The function to hand to a loader; it must not outlive this object.
  TileDecodeFn fn() {
    return [this](const CacheKey& key, std::uint64_t& bytes, std::int32_t& width, std::int32_t& height) {
      Outcome outcome;
      {
        std::unique_lock<std::mutex> lock(mutex);
        log.push_back(key);
        changed.notify_all();
        changed.wait(lock, [&] { return held.count(key) == 0; });
        auto& script = outcomes[key];
        outcome = script.empty() ? Outcome::Tile : script.front();
        if (script.size() > 1) script.pop_front();  // the last outcome repeats
      }
      return produce(outcome, key, bytes, width, height);
    };
  }

  // Outcomes of the coming decodes of `key`, in turn; the last one repeats.
  void script(const CacheKey& key, std::deque<Outcome> sequence) {
    std::lock_guard<std::mutex> lock(mutex);
    outcomes[key] = std::move(sequence);
  }
  // The next decodes of `key` wait at entry until let go.
  void hold(const CacheKey& key) {
    std::lock_guard<std::mutex> lock(mutex);
    held.insert(key);
  }
  void letGo(const CacheKey& key) {
    std::lock_guard<std::mutex> lock(mutex);
    held.erase(key);
    changed.notify_all();
  }
  // Blocks until a decode of `key` has begun.
  void waitForCall(const CacheKey& key) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return std::find(log.begin(), log.end(), key) != log.end(); });
  }
  std::vector<CacheKey> calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }
  int callsOf(const CacheKey& key) {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count(log.begin(), log.end(), key));
  }

 private:
  std::mutex mutex;                                 // guards everything below
  std::condition_variable changed;                  // a call began or a hold ended
  std::vector<CacheKey> log;                        // keys in the order their decodes began
  std::set<CacheKey> held;                          // keys whose decodes wait at entry
  std::map<CacheKey, std::deque<Outcome>> outcomes; // scripted outcomes; Tile when none
};

// Waits for `done` by yielding; the deadline only turns a hang into a failure.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tiletest
