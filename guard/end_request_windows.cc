// SPDX-License-Identifier: MIT
// An end asked for on Windows: the console's Ctrl-C, Ctrl-Break, or the
// console closed, the user logged off or the system shut down. The
// console's handler runs in a thread of its own; it notes the event and,
// for Ctrl-C and Ctrl-Break, lets the program go on to write out what it
// holds. When the console closes, the system ends the program once the
// handler returns, or a few seconds after the event, whichever comes first:
// the handler waits so that the program can write out meanwhile. The program
// ends as Ctrl-C ends it (STATUS_CONTROL_C_EXIT).
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "end_request.h"

namespace {

std::atomic<int> asked{0};  // the console's event + 1, 0 while none came
std::atomic<bool> waiting{false};
void (*write_out_first)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (!ask_to_end(static_cast<int>(event) + 1)) return FALSE;  // a second: the system's own handler ends it
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  Sleep(INFINITE);  // the program ends meanwhile, or the system ends it
  return TRUE;
}

}  // namespace

bool ask_to_end(int signal) {
  int none = 0;
  return asked.compare_exchange_strong(none, signal);
}

bool end_asked() { return asked.load() != 0; }

bool ends_wait() { return waiting.load(); }

void before_end(void (*write_out)()) {
  write_out_first = write_out;
  waiting.store(true);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Not inlined: MinGW's GCC 12 stops with an internal error when it inlines
// this into end_at_once() under -fstack-clash-protection.
__attribute__((noinline)) void end_if_asked() {
  if (asked.load() == 0) return;
  if (write_out_first != nullptr) write_out_first();
  std::fflush(nullptr);
  // As the system's own handler ends the program on Ctrl-C.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void end_at_once() {
  waiting.store(false);
  SetConsoleCtrlHandler(on_console_event, FALSE);
  end_if_asked();
}
