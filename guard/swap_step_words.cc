// SPDX-License-Identifier: MIT
// Other processors (armhf, s390x): aligned words alone (swap_bytes.cc).
#include "swap_step.h"

bool one_step_holds(std::uintptr_t /*address*/) { return false; }

bool swap_in_one_step(unsigned char* /*at*/, const unsigned char* /*expected*/, const unsigned char* /*desired*/) {
  return false;
}
