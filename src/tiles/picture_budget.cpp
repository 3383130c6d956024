/*
 * Keeps a running sum of the picture bytes that drawables report and evicts by age of last drawing
 * once the sum passes the bound. A share is entered or replaced by hold, restamped by drawn, and
 * removed by release or eviction; `held` is adjusted in the same locked step. Only hold evicts, so
 * a bound lowered by fitScreen takes effect at the next hold.
 */
#include "tiles/picture_budget.h"

#include "tiles/tile_drawable.h"

#include <algorithm>
#include <cmath>

PictureBudget& PictureBudget::shared() {
  static PictureBudget budget(kDefaultBound);
  return budget;
}

PictureBudget::PictureBudget(std::uint64_t bound) : baseBound(bound), boundBytes(bound) {}

void PictureBudget::fitScreen(double width, double height) {
  // Written as negated comparisons so that a NaN size is refused as well.
  if (!(width > 0) || !(height > 0) || !(width * height < 1e12)) return;
  // At 3840 x 2160 this is 33,177,600 bytes, and two such screens stay below the default bound;
  // 7680 x 4320 gives 132,710,400, which raises it to 265,420,800.
  const auto screenBytes = static_cast<std::uint64_t>(std::ceil(width) * std::ceil(height) * 4);
  boundBytes.store(std::max(baseBound, kScreensHeld * screenBytes));
}

void PictureBudget::hold(OrvelleTileDrawable& drawable, std::uint64_t detailBytes, std::uint64_t overviewBytes) {
  std::lock_guard<std::mutex> lock(mutex);
  Share& share = shares[&drawable];
  // A new share starts with zero bytes, so this subtraction serves both a first hold and a
  // replacement.
  held -= share.detailBytes + share.overviewBytes;
  share.drawable = &drawable;
  share.detailBytes = detailBytes;
  share.overviewBytes = overviewBytes;
  share.lastDrawn = ++clock;
  held += detailBytes + overviewBytes;
  dropLeastRecentLocked(drawable);
}

void PictureBudget::drawn(const OrvelleTileDrawable& drawable) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = shares.find(&drawable);
  if (it != shares.end()) it->second.lastDrawn = ++clock;
}

void PictureBudget::release(const OrvelleTileDrawable& drawable) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = shares.find(&drawable);
  if (it == shares.end()) return;
  held -= it->second.detailBytes + it->second.overviewBytes;
  shares.erase(it);
}

std::uint64_t PictureBudget::heldBytes() {
  std::lock_guard<std::mutex> lock(mutex);
  return held;
}

std::map<const OrvelleTileDrawable*, PictureBudget::Share>::iterator PictureBudget::leastRecentLocked(
    const OrvelleTileDrawable& keep, bool overview) {
  auto victim = shares.end();
  for (auto it = shares.begin(); it != shares.end(); ++it) {
    if (it->first == &keep || (overview && it->second.overviewBytes == 0)) continue;
    if (victim == shares.end() || it->second.lastDrawn < victim->second.lastDrawn) victim = it;
  }
  return victim;
}

void PictureBudget::dropLeastRecentLocked(const OrvelleTileDrawable& keep) {
  // Each pass either zeroes an overview or erases a share, so the loop ends.
  while (held > boundBytes.load()) {
    // An overview first: where its drawable's detail covers the view, its
    // loss shows nowhere.
    if (const auto victim = leastRecentLocked(keep, true); victim != shares.end()) {
      held -= victim->second.overviewBytes;
      victim->second.overviewBytes = 0;
      // Copied out because the erase below invalidates `victim`.
      OrvelleTileDrawable* const drawable = victim->second.drawable;
      if (victim->second.detailBytes == 0) shares.erase(victim);
      drawable->dropOverviewForBudget();
      continue;
    }
    // Reached only when no other share has overview bytes, so detail bytes are all there is to
    // subtract.
    const auto victim = leastRecentLocked(keep, false);
    if (victim == shares.end()) return;  // the one kept alone passes the bound
    held -= victim->second.detailBytes;
    OrvelleTileDrawable* const drawable = victim->second.drawable;
    shares.erase(victim);
    drawable->dropPicturesForBudget();
  }
}
