#include "tiles/picture_budget.h"

#include "tiles/tile_drawable.h"

PictureBudget& PictureBudget::shared() {
  static PictureBudget budget(kDefaultBound);
  return budget;
}

PictureBudget::PictureBudget(std::uint64_t bound) : boundBytes(bound) {}

void PictureBudget::hold(OrvelleTileDrawable& drawable, std::uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex);
  Share& share = shares[&drawable];
  held -= share.bytes;
  share.drawable = &drawable;
  share.bytes = bytes;
  share.lastDrawn = ++clock;
  held += bytes;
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
  held -= it->second.bytes;
  shares.erase(it);
}

std::uint64_t PictureBudget::heldBytes() {
  std::lock_guard<std::mutex> lock(mutex);
  return held;
}

void PictureBudget::dropLeastRecentLocked(const OrvelleTileDrawable& keep) {
  while (held > boundBytes) {
    auto victim = shares.end();
    for (auto it = shares.begin(); it != shares.end(); ++it)
      if (it->first != &keep && (victim == shares.end() || it->second.lastDrawn < victim->second.lastDrawn))
        victim = it;
    if (victim == shares.end()) return;  // the one kept alone passes the bound
    held -= victim->second.bytes;
    OrvelleTileDrawable* const drawable = victim->second.drawable;
    shares.erase(victim);
    drawable->dropPicturesForBudget();
  }
}
