// SPDX-License-Identifier: MIT
#include <csetjmp>
#include <csignal>

#include "fault_catch.h"

#if defined(__s390x__)
#define BRENDLUM_ON_S390X 1
#else
#define BRENDLUM_ON_S390X 0
#endif

namespace {

unsigned char* volatile window_base = nullptr;
volatile std::size_t window_size = 0;
volatile std::sig_atomic_t touching = 0;
sigjmp_buf fault_jump;
struct sigaction previous_action {};
bool installed = false;

void on_bus_error(int signal, siginfo_t* info, void* /*context*/) {
  if (info->si_code <= 0) return;  // SI_USER, SI_QUEUE, SI_TKILL: sent, not a fault
  auto* const address = static_cast<unsigned char*>(info->si_addr);
  // On s390x the kernel tells the faulting address only to its page, and
  // qemu-user not at all; while the walk touches the window it accesses no
  // other memory that could fault.
  constexpr bool address_told = !BRENDLUM_ON_S390X;
  const bool in_window = !address_told || (address >= window_base && address < window_base + window_size);
  if (touching != 0 && in_window) siglongjmp(fault_jump, 1);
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

void watch_window(unsigned char* base, std::size_t size) {
  window_base = base;
  window_size = base != nullptr ? size : 0;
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
