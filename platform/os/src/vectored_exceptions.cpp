// Vectored exception handling on POSIX: processor faults arrive as signals
// and raised exceptions as calls, and both are offered to the registered
// handlers in order before any other handling sees them.
#include "os/structured_exception.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <ucontext.h>
#include <mutex>
#include <vector>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A registration; its address is the handle.
struct Registration {
  std::atomic<PVECTORED_EXCEPTION_HANDLER> handler{nullptr};  // the handler; null while the slot is free
};

// A fixed table, so that a signal handler can read it without taking a lock
// or following memory that another thread frees.
constexpr int kMaxHandlers = 64;
std::mutex g_mutex;                                       // serialises registration
Registration g_slots[kMaxHandlers];                       // the registrations' storage
std::atomic<Registration*> g_order[kMaxHandlers];         // registrations in calling order; null ends the list
int g_count = 0;                                          // entries of g_order in use
struct sigaction g_previous[kSignalCount];                // handlers in place before the first registration

int indexOf(int signal) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == signal) return i;
  return -1;
}

DWORD codeOf(int signal, const siginfo_t* info) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return EXCEPTION_ACCESS_VIOLATION;
    case SIGILL:
      return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (info != nullptr ? info->si_code : 0) {
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV: return EXCEPTION_FLT_INVALID_OPERATION;
        default: return EXCEPTION_INT_DIVIDE_BY_ZERO;
      }
    default:
      return EXCEPTION_ACCESS_VIOLATION;
  }
}

// True when a handler asked to continue execution.
bool offer(EXCEPTION_RECORD& record, PCONTEXT context) {
  EXCEPTION_POINTERS pointers{&record, context};
  for (int i = 0; i < kMaxHandlers; ++i) {
    Registration* registration = g_order[i].load(std::memory_order_acquire);
    if (registration == nullptr) break;
    PVECTORED_EXCEPTION_HANDLER handler = registration->handler.load(std::memory_order_acquire);
    if (handler != nullptr && handler(&pointers) == EXCEPTION_CONTINUE_EXECUTION) return true;
  }
  return false;
}

// A fault nobody took goes to whoever handled it before.
void forward(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[indexOf(signal)];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  // Default action: the faulting instruction runs again and ends the process,
  // and a raised signal is raised again once this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// A fault at the stack pointer or just below it is the stack running into
// its guard page (the handler runs on the alternate signal stack, if any).
bool isStackOverflow(int signal, const siginfo_t* info, void* context) {
#if defined(__x86_64__) && defined(REG_RSP)
  if (signal != SIGSEGV || info == nullptr || context == nullptr) return false;
  const auto sp = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  constexpr std::uintptr_t kReach = std::uintptr_t{64} << 10;  // the largest frame's stack probe
  return address < sp + 4096 && address + kReach >= sp;
#else
  (void)signal, (void)info, (void)context;
  return false;
#endif
}

void onFault(int signal, siginfo_t* info, void* context) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = isStackOverflow(signal, info, context) ? EXCEPTION_STACK_OVERFLOW : codeOf(signal, info);
  record.ExceptionAddress = info != nullptr ? info->si_addr : nullptr;
  if (offer(record, static_cast<PCONTEXT>(context))) return;
  forward(signal, info, context);
}

void installSignalHandlers() {
  struct sigaction handler {};
  handler.sa_sigaction = onFault;
  // SA_NODEFER: a handler that leaves by a jump leaves the signal unblocked.
  handler.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&handler.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &handler, &g_previous[i]);
}

void restoreSignalHandlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

PVOID AddVectoredExceptionHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
  if (handler == nullptr) return nullptr;
  std::lock_guard lock(g_mutex);
  if (g_count == kMaxHandlers) return nullptr;
  Registration* slot = nullptr;
  for (Registration& candidate : g_slots)
    if (candidate.handler.load() == nullptr) {
      slot = &candidate;
      break;
    }
  slot->handler.store(handler, std::memory_order_release);
  if (first != 0) {
    for (int i = g_count; i > 0; --i) g_order[i].store(g_order[i - 1].load(), std::memory_order_release);
    g_order[0].store(slot, std::memory_order_release);
  } else {
    g_order[g_count].store(slot, std::memory_order_release);
  }
  if (g_count++ == 0) installSignalHandlers();
  return slot;
}

ULONG RemoveVectoredExceptionHandler(PVOID handle) {
  std::lock_guard lock(g_mutex);
  int index = -1;
  for (int i = 0; i < g_count; ++i)
    if (g_order[i].load() == handle) index = i;
  if (index < 0) return 0;
  for (int i = index; i + 1 < g_count; ++i) g_order[i].store(g_order[i + 1].load(), std::memory_order_release);
  g_order[--g_count].store(nullptr, std::memory_order_release);
  static_cast<Registration*>(handle)->handler.store(nullptr, std::memory_order_release);
  if (g_count == 0) restoreSignalHandlers();
  return 1;
}

void RaiseException(DWORD code, DWORD flags, DWORD numberOfArguments, const ULONG_PTR* arguments) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  record.NumberParameters = arguments != nullptr ? std::min(numberOfArguments, EXCEPTION_MAXIMUM_PARAMETERS) : 0;
  for (DWORD i = 0; i < record.NumberParameters; ++i) record.ExceptionInformation[i] = arguments[i];
  offer(record, nullptr);  // a raised exception does not continue at the raise
  throw os::StructuredException(code, flags, record.NumberParameters > 0 ? record.ExceptionInformation[0] : 0);
}
