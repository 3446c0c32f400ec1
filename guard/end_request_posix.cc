// SPDX-License-Identifier: MIT
// An end asked for by a signal, on Linux: the signal's own default action,
// once the program has written out what it holds.
#include <csignal>
#include <cstdlib>

#include "end_request.h"

namespace {

volatile std::sig_atomic_t asked = 0;    // the signal, 0 while none came
volatile std::sig_atomic_t waiting = 0;  // before_end() was called
void (*volatile write_out_first)() = nullptr;

}  // namespace

bool ask_to_end(int signal) {
  if (asked != 0) return false;
  asked = signal;
  return true;
}

bool end_asked() { return asked != 0; }

bool ends_wait() { return waiting != 0; }

void before_end(void (*write_out)()) {
  write_out_first = write_out;
  waiting = 1;
}

void end_if_asked() {
  const int signal = asked;
  if (signal == 0) return;
  if (void (*const write_out)() = write_out_first; write_out != nullptr) write_out();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
  // Only should the signal not end it.
  std::_Exit(128 + signal);
}

void end_at_once() {
  waiting = 0;
  end_if_asked();
}
