// PictureSlot: one composed picture handed from the thread that composes it
// to the host's drawing, which keeps its own reference while it draws.
//
// Thread safety: every operation may run on any thread; a short lock guards
// the pointer. (libstdc++'s std::atomic<std::shared_ptr> guards it with a
// lock bit that thread checkers cannot see, and the free atomic functions on
// shared_ptr are deprecated.)
#pragma once

#include "tiles/tile_descriptor.h"

#include <memory>
#include <mutex>
#include <utility>

class PictureSlot {
 public:
  using Picture = std::shared_ptr<const OrvelleTileDescriptor>;

  Picture load() const {
    const std::lock_guard<std::mutex> hold(mutex);
    return picture;
  }
  // Stores `next` and returns what it replaced, so that the caller releases
  // the previous picture outside the lock.
  Picture exchange(Picture next) {
    const std::lock_guard<std::mutex> hold(mutex);
    picture.swap(next);
    return next;
  }

 private:
  mutable std::mutex mutex;  // guards `picture`
  Picture picture;           // the picture, or empty
};
