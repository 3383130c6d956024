/*
 * Leases readers of one image file to decoding threads: the session's image if its lock is free,
 * else an idle extra reader, else a newly opened one, else the session's image after a wait. The
 * mutex guards the list of extras, their lease marks and the count of openings, while files are
 * opened and closed outside it. The session's image and the extras share one fault latch, which
 * acquire checks before it leases a reader it already has.
 */
#include "tiles/image_readers.h"

#include "image/mrsid_image.h"
#include "tiles/decode_pool.h"

#include <algorithm>
#include <utility>

// maxReaders counts the session's image too: 4 allows three extras, while 1 or less allows none.
ImageReaders::ImageReaders(MrSIDImage& sessionImage, DecodePool& decodePool, int maxReaders)
    : image(sessionImage),
      pool(decodePool),
      maxExtras(static_cast<std::size_t>(std::max(1, maxReaders) - 1)),
      latch(std::make_shared<std::atomic<std::uint32_t>>(0)) {
  {
    std::lock_guard<std::mutex> lock(image.m_mutex);
    image.m_fileFault = latch;
  }
  // Comes last, when the members are set, since the pool can reach this object from here on.
  pool.registerReaders(*this);
}

// No lease may still be live: its release would lock a destroyed mutex and write to a freed extra.
ImageReaders::~ImageReaders() {
  pool.unregisterReaders(*this);
  std::vector<std::unique_ptr<Extra>> closing;
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing.swap(extras);
  }
  // Gives back the admission each extra got from the pool in openExtra.
  for (std::size_t i = 0; i < closing.size(); ++i) pool.leaveReader();
  closing.clear();  // each closes its reader, or abandons one that faulted
  // A faulted file stays shut for the session's image too; otherwise the
  // image goes on alone.
  if (latch->load() == 0) {
    std::lock_guard<std::mutex> lock(image.m_mutex);
    image.m_fileFault.reset();
  }
}

bool ImageReaders::faulted() const { return latch->load() != 0 || image.decoderFaultCode() != 0; }

std::size_t ImageReaders::extraCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return extras.size();
}

ImageReaders::Lease ImageReaders::acquire() {
  bool mayOpen = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (faulted()) return {};
    Lease lease;
    lease.owner = this;
    // Only tried: waiting here would hold the mutex, and other threads could neither take an idle
    // extra nor return one.
    lease.imageLock = std::unique_lock<std::mutex>(image.m_mutex, std::try_to_lock);
    if (lease.imageLock.owns_lock()) {
      lease.reader = &image;
      return lease;
    }
    for (const std::unique_ptr<Extra>& extra : extras) {
      if (extra->leased) continue;
      extra->leased = true;
      lease.reader = extra->image.get();
      lease.extra = extra.get();
      return lease;
    }
    // Openings under way take up places too: with maxExtras 3, two extras and one opening, 3 < 3
    // fails and this thread waits for the session's image instead.
    mayOpen = extras.size() + opening < maxExtras && Clock::now() >= noOpeningBefore;
    if (mayOpen) ++opening;
  }
  if (mayOpen) {
    Lease opened = openExtra();
    if (opened) return opened;
  }
  // Every reader busy and no other may open: the session's image, as a
  // decode on one thread waits for it.
  Lease lease;
  lease.owner = this;
  lease.imageLock = std::unique_lock<std::mutex>(image.m_mutex);
  // Checked again, because a fault may have come up during the wait for the lock.
  if (faulted()) return {};
  lease.reader = &image;
  return lease;
}

// The caller must have raised opening; it is lowered here whether the open worked or not. An
// exception from the open becomes an empty lease, which sends acquire on to wait for the session's
// image.
ImageReaders::Lease ImageReaders::openExtra() {
  auto extra = std::make_unique<Extra>();
  bool admitted = false;
  bool opened = false;
  try {
    admitted = pool.admitReader(*this);
    if (admitted) {
      extra->image = std::make_unique<MrSIDImage>();
      extra->image->m_fileFault = latch;  // before the open: a fault in it shuts the file
      opened = extra->image->open(image.m_path);
    }
  } catch (...) {
    opened = false;  // a file that cannot be opened again, or no memory for the reader
  }
  std::lock_guard<std::mutex> lock(mutex);
  --opening;
  if (!opened) {
    // A refusal by the pool leaves nothing to give back and sets no delay, so the next acquire may
    // ask again.
    if (admitted) pool.leaveReader();
    // Not tried again for a while: a file that will not open stays so.
    if (admitted) noOpeningBefore = Clock::now() + DecodePool::kReaderIdleTime;
    return {};
  }
  Lease lease;
  lease.owner = this;
  extra->leased = true;
  lease.reader = extra->image.get();
  lease.extra = extra.get();
  try {
    extras.push_back(std::move(extra));
  } catch (...) {
    pool.leaveReader();
    return {};
  }
  return lease;
}

std::size_t ImageReaders::closeExtrasIdleSince(Clock::time_point idleSince) {
  // Declared outside the locked block, so the readers are destroyed after the mutex is free and
  // closing them does not hold up acquire.
  std::vector<std::unique_ptr<Extra>> closing;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = extras.begin(); it != extras.end();) {
      if (!(*it)->leased && (*it)->lastUsed < idleSince) {
        closing.push_back(std::move(*it));
        it = extras.erase(it);
      } else {
        ++it;
      }
    }
  }
  return closing.size();
}

bool ImageReaders::closeOneIdleExtra() {
  std::unique_ptr<Extra> closing;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // end() stands for none found yet; leased extras are passed over, and the smallest lastUsed
    // wins.
    auto oldest = extras.end();
    for (auto it = extras.begin(); it != extras.end(); ++it)
      if (!(*it)->leased && (oldest == extras.end() || (*it)->lastUsed < (*oldest)->lastUsed)) oldest = it;
    if (oldest == extras.end()) return false;
    closing = std::move(*oldest);
    extras.erase(oldest);
  }
  return true;
}

// The source is left with null pointers, so its destructor cannot mark the extra idle while the
// new lease is using it.
ImageReaders::Lease::Lease(Lease&& other) noexcept
    : owner(std::exchange(other.owner, nullptr)),
      reader(std::exchange(other.reader, nullptr)),
      extra(std::exchange(other.extra, nullptr)),
      imageLock(std::move(other.imageLock)) {}

ImageReaders::Lease& ImageReaders::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    // Without this the extra held so far would stay marked as leased, and be neither handed out
    // again nor closed as idle.
    release();
    owner = std::exchange(other.owner, nullptr);
    reader = std::exchange(other.reader, nullptr);
    extra = std::exchange(other.extra, nullptr);
    imageLock = std::move(other.imageLock);
  }
  return *this;
}

ImageReaders::Lease::~Lease() { release(); }

// A lease holds either the image's lock or an extra. The pointers end up null, so a second call
// does nothing.
void ImageReaders::Lease::release() noexcept {
  if (imageLock.owns_lock()) imageLock.unlock();
  if (extra != nullptr && owner != nullptr) {
    std::lock_guard<std::mutex> lock(owner->mutex);
    extra->leased = false;
    // Starts the idle time by which the closing methods choose.
    extra->lastUsed = Clock::now();
  }
  owner = nullptr;
  reader = nullptr;
  extra = nullptr;
}
