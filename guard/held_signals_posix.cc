// SPDX-License-Identifier: MIT
#include <atomic>
#include <csignal>

#include "end_request.h"
#include "held_signals.h"

namespace {

volatile std::sig_atomic_t storing = 0;       // how deep begin_stores() is nested
volatile std::sig_atomic_t pending_end = 0;   // an ending signal that came during the stores
volatile std::sig_atomic_t pending_stop = 0;  // a stop signal that came during the stores
void (*volatile let_go_before_stop)() = nullptr;

constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Those whose default action ends the program, but for SIGBUS (fault_catch.h)
// and SIGPIPE and SIGXFSZ, which the program ignores.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF,
    SIGVTALRM, SIGXCPU, SIGABRT, SIGSYS,  SIGTRAP, SIGSEGV, SIGFPE,  SIGILL,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

bool is_stop(int signal) { return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU; }

// Whether `signal` is one the system raises for an instruction of the
// program's own: a bad access or operation, or a call a seccomp filter
// refused. Sent by another process (si_code <= 0) it is only a request to end.
bool is_own_fault(int signal, const siginfo_t* info) {
  const bool fault_kind = signal == SIGSEGV || signal == SIGFPE || signal == SIGILL || signal == SIGSYS;
  return fault_kind && info != nullptr && info->si_code > 0;
}

// Does what `signal` does without the handler: ends the program, or stops it
// until it is continued, after which the handler is back in place.
void act_now(int signal) {
  if (is_stop(signal)) {
    if (void (*const let_go)() = let_go_before_stop; let_go != nullptr) let_go();
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction mine {};
  sigaction(signal, &fallback, &mine);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &just_this, &before);  // it is blocked while its handler runs
  raise(signal);
  // cppcheck-suppress unreachableCode ; raise() returns once a stopped program is continued
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(signal, &mine, nullptr);
}

void on_signal(int signal, siginfo_t* info, void* /*context*/) {
  if (is_own_fault(signal, info)) {
    // The default action, at once: a fault returns to the instruction, which
    // faults again; a refused call is not made again, so it is raised.
    std::signal(signal, SIG_DFL);
    if (signal == SIGSYS) act_now(signal);
    return;
  }
  if (is_stop(signal)) {
    if (storing == 0) {
      act_now(signal);
    } else {
      pending_stop = signal;
    }
    return;
  }
  // The first ending signal waits for the program to write out what it
  // holds (end_request.h); one without that, or a second, ends it once no
  // correction is under way.
  if (ends_wait() && ask_to_end(signal)) return;
  if (storing == 0) {
    act_now(signal);
  } else {
    pending_end = signal;
  }
}

void install(int signal) {
  struct sigaction before {};
  if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL || (before.sa_flags & SA_SIGINFO) != 0)
    return;
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void hold_signals_during_stores(void (*before_stop)()) {
  let_go_before_stop = before_stop;
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : stop_signals) install(signal);
  for (const int signal : ending_signals) install(signal);
  // The real-time signals end the program by default too; the first is the
  // lease's (lease_linux.cc).
  for (int signal = SIGRTMIN + 1; signal <= SIGRTMAX; ++signal) install(signal);
}

// The fences keep the compiler from moving the stores across the flag that
// a handler reads.
void begin_stores() {
  storing = storing + 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void end_stores() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  storing = storing - 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (storing != 0) return;
  if (const int signal = pending_end; signal != 0) {
    pending_end = 0;
    act_now(signal);
  }
  if (const int signal = pending_stop; signal != 0) {
    pending_stop = 0;
    act_now(signal);
  }
}

bool stores_under_way() { return storing != 0; }
