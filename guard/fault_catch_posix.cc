// SPDX-License-Identifier: MIT
#include <csetjmp>
#include <csignal>

#include "fault_catch.h"

namespace {

volatile std::sig_atomic_t touching = 0;
sigjmp_buf fault_jump;
struct sigaction previous_action {};
bool installed = false;

void on_bus_error(int signal, siginfo_t* info, void* /*context*/) {
  if (info->si_code <= 0) return;  // SI_USER, SI_QUEUE, SI_TKILL: sent, not a fault
  // While a touch runs it accesses nothing but the mapping and its own
  // locals, so the fault is the mapping's. (Its address would tell too, but
  // s390x tells it only to its page, and qemu-user not at all for some
  // accesses.)
  if (touching != 0) siglongjmp(fault_jump, 1);
  // Not the walk's: the faulting instruction runs again under the action
  // the program had before.
  sigaction(signal, &previous_action, nullptr);
}

}  // namespace

bool watch_for_faults() {
  if (installed) return true;
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  sigemptyset(&action.sa_mask);
  // Not blocked while it runs, so that nothing is left blocked after the
  // jump (a mask saved and restored with it would cost two system calls a
  // touch); calls that a sent one interrupts go on.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
  installed = sigaction(SIGBUS, &action, &previous_action) == 0;
  return installed;
}

bool touch_without_fault(bool (*touch)(const void*), const void* context, bool* result) {
  if (sigsetjmp(fault_jump, 0) != 0) {
    touching = 0;
    return false;
  }
  touching = 1;
  *result = touch(context);
  touching = 0;
  return true;
}
