#include "test_state.h"

#include "regular_file.h"
#include "sid_reader.h"

#pragma GCC visibility push(default)
#include "lti/lti_test_hooks.h"
#pragma GCC visibility pop

#ifdef _WIN32
#include <windows.h>
#else
#include "os/structured_exception.h"

#include <sys/mman.h>

#include <csignal>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace lti_impl {

namespace {

std::atomic<int> g_failOpens{0};    // opens still to fail
std::atomic<int> g_failReads{0};    // reads still to fail
std::atomic<int> g_failCreates{0};  // creates still to fail
std::atomic<int> g_liveReaders{0};  // created and not yet released
std::atomic<bool> g_holdReads{false};  // reads wait while set
std::atomic<int> g_faultsDelivered{0};

// Faults still to deliver at one site of one file.
struct PendingFaults {
  FileIdentity file;
  int count = 0;
  lti_test::Fault kind = lti_test::Fault::AccessViolation;
  std::uint32_t code = 0;
};
std::mutex g_faultMutex;                   // guards the two below
PendingFaults g_openFaults, g_decodeFaults;

// A page no access is allowed to: a write there is a real processor fault
// (an access violation), as a wild pointer in a decoder gives, and one that
// sanitizers let happen rather than report first.
volatile int* inaccessiblePage() {
#ifdef _WIN32
  static void* const page = ::VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  return static_cast<volatile int*>(page);
#else
  static void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page != MAP_FAILED ? static_cast<volatile int*>(page) : nullptr;
#endif
}

// The faulting write itself. Threads that fault at once all write here, and
// none of them stores anything, so the thread checker is not shown it.
__attribute__((no_sanitize_thread)) void touch(volatile int* page) { *page = 1; }

bool take(std::atomic<int>& pending) {
  int n = pending.load();
  while (n > 0 && !pending.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

bool arm(PendingFaults& faults, const std::wstring& file, int count, lti_test::Fault kind, std::uint32_t code) {
  const FileIdentity id = identityOf(file);
  std::lock_guard lock(g_faultMutex);
  if (!id.known) return false;
  faults = {id, count, kind, code};
  return true;
}

}  // namespace

bool takeOpenFailure() { return take(g_failOpens); }
bool takeReadFailure() { return take(g_failReads); }
bool takeCreateFailure() { return take(g_failCreates); }
void waitWhileReadsHeld() {
  while (g_holdReads.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void readerCreated() { ++g_liveReaders; }
void readerDestroyed() { --g_liveReaders; }

namespace {

void deliver(PendingFaults& faults, const FileIdentity& file) {
  lti_test::Fault kind{};
  std::uint32_t code = 0;
  {
    std::lock_guard lock(g_faultMutex);
    if (faults.count <= 0 || !file.known || faults.file.device != file.device || faults.file.inode != file.inode)
      return;
    --faults.count;
    kind = faults.kind;
    code = faults.code;
  }
  ++g_faultsDelivered;
  if (kind == lti_test::Fault::RaisedException) RaiseException(code, 0, 0, nullptr);
  if (volatile int* page = inaccessiblePage(); page != nullptr) touch(page);
#ifdef _WIN32
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);  // no page to fault on: the same code, raised
#else
  ::raise(SIGSEGV);  // no page to fault on: the same signal, raised
#endif
}

}  // namespace

void deliverPendingOpenFault(const std::wstring& path) {
  {
    std::lock_guard lock(g_faultMutex);
    if (g_openFaults.count <= 0) return;  // the common case: no stat of the file
  }
  deliver(g_openFaults, identityOf(path));
}

void deliverPendingDecodeFault(const FileIdentity& file) { deliver(g_decodeFaults, file); }

}  // namespace lti_impl

namespace lti_test {

void failNextOpens(int count) { lti_impl::g_failOpens = count; }
void failNextReads(int count) { lti_impl::g_failReads = count; }
void failNextCreates(int count) { lti_impl::g_failCreates = count; }
void holdReads(bool held) { lti_impl::g_holdReads = held; }

bool faultNextOpens(const std::wstring& file, int count, Fault kind, std::uint32_t code) {
  return lti_impl::arm(lti_impl::g_openFaults, file, count, kind, code);
}
bool faultNextDecodes(const std::wstring& file, int count, Fault kind, std::uint32_t code) {
  return lti_impl::arm(lti_impl::g_decodeFaults, file, count, kind, code);
}
int faultsDelivered() { return lti_impl::g_faultsDelivered.load(); }

void resetFailures() {
  lti_impl::g_failOpens = 0;
  lti_impl::g_failReads = 0;
  lti_impl::g_failCreates = 0;
  lti_impl::g_holdReads = false;
  std::lock_guard lock(lti_impl::g_faultMutex);
  lti_impl::g_openFaults = {};
  lti_impl::g_decodeFaults = {};
}

std::vector<std::uint64_t> decodedTilesByLevel(const LizardTech::MrSIDImageReader* reader) {
  const auto* sid = dynamic_cast<const lti_impl::SidReader*>(reader);
  return sid != nullptr ? sid->decodedTilesByLevel() : std::vector<std::uint64_t>{};
}

int liveReaders() { return lti_impl::g_liveReaders.load(); }

}  // namespace lti_test

int lti_test_fault_next(int atOpen, const wchar_t* file, int count, int processorFault, std::uint32_t code) {
  if (file == nullptr) return 0;
  const lti_test::Fault kind = processorFault != 0 ? lti_test::Fault::AccessViolation : lti_test::Fault::RaisedException;
  const bool armed = atOpen != 0 ? lti_test::faultNextOpens(file, count, kind, code)
                                 : lti_test::faultNextDecodes(file, count, kind, code);
  return armed ? 1 : 0;
}

void lti_test_hold_reads(int held) { lti_test::holdReads(held != 0); }
