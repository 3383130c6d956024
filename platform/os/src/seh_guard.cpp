#include "os/seh_guard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

// One active guard of a thread; the innermost is the thread's t_frame.
struct GuardFrame {
  sigjmp_buf resume;             // where a fault jumps back to
  volatile DWORD code = 0;       // the fault's exception code
  GuardFrame* outer = nullptr;   // the enclosing guard of the same thread
};

thread_local GuardFrame* t_frame = nullptr;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::mutex g_installMutex;                      // guards the two members below
int g_activeGuards = 0;                         // guarded calls running, all threads
struct sigaction g_previous[kSignalCount];      // handlers in place before the guard's own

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

// A fault outside any guard of its thread goes to whoever handled it before.
void forward(int signal, siginfo_t* info, void* context) {
  int index = indexOf(signal);
  const struct sigaction& previous = g_previous[index];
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

void onFault(int signal, siginfo_t* info, void* context) {
  GuardFrame* frame = t_frame;
  if (frame == nullptr) {
    forward(signal, info, context);
    return;
  }
  frame->code = codeOf(signal, info);
  siglongjmp(frame->resume, 1);
}

// Keeps the guard's handlers installed while any guarded call runs.
class HandlerInstallation {
 public:
  HandlerInstallation() {
    std::lock_guard lock(g_installMutex);
    if (g_activeGuards++ > 0) return;
    struct sigaction handler {};
    handler.sa_sigaction = onFault;
    handler.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&handler.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &handler, &g_previous[i]);
  }
  ~HandlerInstallation() {
    std::lock_guard lock(g_installMutex);
    if (--g_activeGuards > 0) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  HandlerInstallation(const HandlerInstallation&) = delete;
  HandlerInstallation& operator=(const HandlerInstallation&) = delete;
};

// Kept apart from the sigsetjmp frame so that nothing it changes lives in
// registers across the jump.
[[gnu::noinline]] void runBody(GuardFrame* frame, void (*body)(void*), void* context) noexcept {
  try {
    body(context);
  } catch (const os::StructuredException& raised) {
    frame->code = raised.code();
  } catch (...) {
    frame->code = EXCEPTION_CPP_LANGUAGE;
  }
}

}  // namespace

namespace os::detail {

DWORD runGuarded(void (*body)(void*), void* context) noexcept {
  HandlerInstallation installation;
  GuardFrame frame;
  frame.outer = t_frame;
  if (sigsetjmp(frame.resume, 1) == 0) {
    t_frame = &frame;
    runBody(&frame, body, context);
  }
  t_frame = frame.outer;
  return frame.code;
}

}  // namespace os::detail
