#include "test_state.h"

#include "sid_reader.h"

#pragma GCC visibility push(default)
#include "lti/lti_test_hooks.h"
#pragma GCC visibility pop

#include <atomic>

namespace lti_impl {

namespace {

std::atomic<int> g_failOpens{0};    // opens still to fail
std::atomic<int> g_failReads{0};    // reads still to fail
std::atomic<int> g_failCreates{0};  // creates still to fail
std::atomic<int> g_liveReaders{0};  // created and not yet released

bool take(std::atomic<int>& pending) {
  int n = pending.load();
  while (n > 0 && !pending.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

}  // namespace

bool takeOpenFailure() { return take(g_failOpens); }
bool takeReadFailure() { return take(g_failReads); }
bool takeCreateFailure() { return take(g_failCreates); }
void readerCreated() { ++g_liveReaders; }
void readerDestroyed() { --g_liveReaders; }

}  // namespace lti_impl

namespace lti_test {

void failNextOpens(int count) { lti_impl::g_failOpens = count; }
void failNextReads(int count) { lti_impl::g_failReads = count; }
void failNextCreates(int count) { lti_impl::g_failCreates = count; }

void resetFailures() {
  lti_impl::g_failOpens = 0;
  lti_impl::g_failReads = 0;
  lti_impl::g_failCreates = 0;
}

std::vector<std::uint64_t> decodedTilesByLevel(const LizardTech::MrSIDImageReader* reader) {
  const auto* sid = dynamic_cast<const lti_impl::SidReader*>(reader);
  return sid != nullptr ? sid->decodedTilesByLevel() : std::vector<std::uint64_t>{};
}

int liveReaders() { return lti_impl::g_liveReaders.load(); }

}  // namespace lti_test
