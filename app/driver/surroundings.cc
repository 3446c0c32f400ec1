// SPDX-License-Identifier: MIT
#include "surroundings.h"

bool hold_standard_descriptors(bool* output_was_closed) {
  *output_was_closed = false;
  // Upwards, as open takes the lowest free descriptor: with 0 held first, 1 lands on itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (descriptor_is_open(fd)) continue;
    if (fd == 1) *output_was_closed = true;
    if (!hold_on_null_device(fd)) return false;
  }
  return true;
}
