// SPDX-License-Identifier: MIT
// brendlum-check ended by a signal, on Linux: a handler that asks for the end
// (end_request.h), which the run's own flow then writes out for; a second
// signal is acted on in the handler, which writes the list and clears the
// progress line, then lets the signal end the program.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "check_stop.h"
#include "end_request.h"
#include "mend_list.h"
#include "progress.h"
#include "report.h"

namespace {

mend_list* volatile watched_list = nullptr;
progress_state* volatile watched_progress = nullptr;
const progress_terminal* volatile watched_terminal = nullptr;
void (*volatile finish_report_first)() = nullptr;

volatile std::sig_atomic_t holding = 0;  // how many stop_held live
volatile std::sig_atomic_t pending = 0;  // a signal that came meanwhile

// Those whose default action ends the program, but for SIGPIPE and SIGXFSZ,
// which the program ignores, and SIGKILL.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM,
    SIGXCPU,   SIGABRT, SIGSYS,  SIGTRAP, SIGSEGV, SIGFPE,  SIGILL,  SIGBUS,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

// A fault of the program's own (a bad access, a call a seccomp filter
// refused), or its own abort(): the program's state may be broken, and
// nothing more is written.
bool is_own_fault(int signal, const siginfo_t* info) {
  const bool fault_kind =
      signal == SIGSEGV || signal == SIGFPE || signal == SIGILL || signal == SIGBUS || signal == SIGSYS;
  if (fault_kind && info->si_code > 0) return true;
  return signal == SIGABRT && info->si_code == SI_TKILL && info->si_pid == getpid();
}

void write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

// The line is blanked as the run's end blanks it (check_run.cc).
void clear_progress_now() {
  progress_state* const progress = watched_progress;
  const progress_terminal* const terminal = watched_terminal;
  if (progress == nullptr || terminal == nullptr) return;
  char text[progress_text_size];
  const std::size_t size = progress_clear(progress, text);
  if (size > 0 && (terminal->shares_report || progress_in_foreground())) write_all(STDERR_FILENO, text, size);
}

// The end: what the run owes the list and the terminal, then the signal's
// own default action.
void stop_by(int signal) {
  const int saved = errno;
  clear_progress_now();
  if (mend_list* const list = watched_list; list != nullptr) write_mend_list_now(list);
  errno = saved;
  std::signal(signal, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
}

// The end the first signal asked for, in the run's own flow: the progress
// line cleared, the report finished and written out, and only then the
// list, so that every name in it has its lines in the report.
void write_out_before_end() {
  progress_state* const progress = watched_progress;
  const progress_terminal* const terminal = watched_terminal;
  if (progress != nullptr && terminal != nullptr) clear_progress_line(progress, *terminal);
  if (void (*const finish_report)() = finish_report_first; finish_report != nullptr) finish_report();
  flush_report(stdout);
  if (mend_list* const list = watched_list; list != nullptr && list->file) close_mend_list(list);
}

void on_signal(int signal, siginfo_t* info, void* /*context*/) {
  if (is_own_fault(signal, info)) {
    // A fault returns to the instruction, which faults again; anything else
    // is raised again.
    std::signal(signal, SIG_DFL);
    if (info->si_code <= 0 || signal == SIGSYS) raise(signal);
    return;
  }
  if (ends_wait() && ask_to_end(signal)) return;
  if (holding != 0) {
    pending = signal;
    return;
  }
  stop_by(signal);
}

void install(int signal) {
  struct sigaction before {};
  if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL || (before.sa_flags & SA_SIGINFO) != 0)
    return;
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  // The others wait while one is acted on.
  sigemptyset(&action.sa_mask);
  for (const int other : ending_signals) sigaddset(&action.sa_mask, other);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void stop_cleanly_on_signals(mend_list* list, progress_state* progress, const progress_terminal* terminal,
                             void (*finish_report)()) {
  finish_report_first = finish_report;
  watched_list = list;
  watched_progress = progress;
  watched_terminal = terminal;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  before_end(write_out_before_end);
  for (const int signal : ending_signals) install(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install(signal);
}

// The fences keep the compiler from moving the changes across the count
// that a handler reads.
stop_held::stop_held() {
  holding = holding + 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

stop_held::~stop_held() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  holding = holding - 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (holding != 0) return;
  if (const int signal = pending; signal != 0) {
    pending = 0;
    stop_by(signal);
  }
}
