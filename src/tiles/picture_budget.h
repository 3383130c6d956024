// PictureBudget: a bound on the composed pictures that the tile drawables of
// every session hold together. Each drawable tells the budget the bytes its
// pictures take whenever it takes a new one, and when the host draws it;
// while the sum passes the bound, pictures of the drawables drawn least
// recently are dropped (never those of the drawable just handed a picture):
// first overviews, which only stand in where a view's detail has not yet
// arrived, then whole drawables' pictures. A renderer whose pictures were
// dropped lets the host draw its own image where nothing else covers it and
// composes them again, from the cached tiles, at its next view. On a
// screen larger than the bound was made for, the bound grows to what such a
// screen shows (fitScreen), so that every image on it keeps its detail.
//
// Thread safety: every member but the atomic bound is guarded by `mutex`. The budget calls a
// drawable only to drop its pictures, under `mutex`; a drawable never calls
// the budget while dropping, so the two never wait on each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class OrvelleTileDrawable;

class PictureBudget {
 public:
  // The process's budget, of kDefaultBound.
  static PictureBudget& shared();
  // Four 3840 x 2160 screens of BGRA pixels (127 MiB): the detail of every
  // viewport of a large screen, their overviews and the pictures of the views
  // just left, a pan or zoom back to which composes nothing again.
  static constexpr std::uint64_t kDefaultBound = 128ull * 1024 * 1024;

  explicit PictureBudget(std::uint64_t boundBytes);
  PictureBudget(const PictureBudget&) = delete;
  PictureBudget& operator=(const PictureBudget&) = delete;

  // `drawable` now holds these bytes of detail and overview pictures and
  // counts as drawn just now; then drops pictures of the least recently
  // drawn others while the sum passes the bound.
  void hold(OrvelleTileDrawable& drawable, std::uint64_t detailBytes, std::uint64_t overviewBytes);
  // `drawable` was drawn: it goes to the recent end.
  void drawn(const OrvelleTileDrawable& drawable);
  // `drawable` holds nothing any more (its pictures released, or its end).
  void release(const OrvelleTileDrawable& drawable);

  // Makes room for what one screen of `width` x `height` pixels shows: the
  // bound becomes kScreensHeld screens of BGRA pixels where that is more
  // than the bound it was made with, and that bound again for a smaller
  // screen (pictures over it go at the next hold). Sizes not positive leave
  // the bound as it is.
  void fitScreen(double width, double height);
  // Screens' worth of pictures a large screen may hold: the detail of every
  // image on it, and their overviews and the pictures of the view just left.
  static constexpr std::uint64_t kScreensHeld = 2;

  std::uint64_t bound() const { return boundBytes.load(); }
  // Bytes of pictures held now by all drawables.
  std::uint64_t heldBytes();

 private:
  // One drawable's share and when it was last drawn.
  struct Share {
    OrvelleTileDrawable* drawable = nullptr;
    std::uint64_t detailBytes = 0;    // its current region's picture
    std::uint64_t overviewBytes = 0;  // its whole-image picture
    std::uint64_t lastDrawn = 0;      // a stamp of `clock`
  };

  void dropLeastRecentLocked(const OrvelleTileDrawable& keep);
  // The least recently drawn share other than `keep`'s, holding an overview
  // when `overview`, else holding anything; end() when none.
  std::map<const OrvelleTileDrawable*, Share>::iterator leastRecentLocked(const OrvelleTileDrawable& keep,
                                                                          bool overview);

  const std::uint64_t baseBound;             // the bound it was made with
  std::atomic<std::uint64_t> boundBytes;     // the bound now: baseBound, or more for a large screen
  std::mutex mutex;
  std::map<const OrvelleTileDrawable*, Share> shares;  // drawables holding pictures
  std::uint64_t held = 0;                               // sum of the shares' bytes
  std::uint64_t clock = 0;                              // advanced by every hold and draw
};
