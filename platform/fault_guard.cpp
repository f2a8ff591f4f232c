#include "platform/fault_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>

namespace FaultGuard {

namespace {

struct Frame {
  sigjmp_buf env;
  FaultRecord record;
  Frame* outer;
};

// Plain pointer: constant-initialised thread-local storage is safe to touch
// from a signal handler.
thread_local Frame* currentFrame = nullptr;

struct sigaction previousSegv;
struct sigaction previousBus;
std::once_flag installOnce;

void ChainToPrevious(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = signal == SIGSEGV ? previousSegv : previousBus;
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler == SIG_DFL || previous.sa_handler == nullptr) {
    // Returning re-runs the faulting instruction, which now takes the default
    // action and ends the process as it would have without us.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    return;
  }
  previous.sa_handler(signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  Frame* frame = currentFrame;
  if (frame == nullptr) {
    ChainToPrevious(signal, info, context);
    return;
  }
  frame->record.signal = signal;
  frame->record.address = info->si_addr;
  siglongjmp(frame->env, 1);
}

void Install() {
  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &previousSegv);
  sigaction(SIGBUS, &action, &previousBus);
}

// Each guarded thread gets an alternate signal stack unless it has one, so
// a fault is handled even when the thread's own stack is the problem.
struct AltStack {
  void* memory = nullptr;
  AltStack() {
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    const std::size_t size = 64 * 1024;
    memory = std::malloc(size);
    if (memory == nullptr) return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0) {
      std::free(memory);
      memory = nullptr;
    }
  }
  ~AltStack() {
    if (memory == nullptr) return;
    stack_t disable = {};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    std::free(memory);
  }
};

}  // namespace

bool Run(void (*body)(void*), void* context, FaultRecord* record) {
  std::call_once(installOnce, Install);
  thread_local AltStack altStack;
  (void)altStack;

  Frame frame;
  frame.outer = currentFrame;
  if (sigsetjmp(frame.env, 1) != 0) {
    currentFrame = frame.outer;
    if (record != nullptr) *record = frame.record;
    return false;
  }
  currentFrame = &frame;
  body(context);
  currentFrame = frame.outer;
  return true;
}

}  // namespace FaultGuard
