// SPDX-License-Identifier: MIT
// What Windows offers the guard: the walk opens each file so that nobody else
// may write, rename or delete it until it is closed (open_file), so every
// file is held from the start. There is no lease and no mapping to write
// through; no signal can come between two stores (a console's Ctrl-C runs in
// a thread of its own, and a write is one call), and none needs holding.
#include "fault_catch.h"
#include "file_map.h"
#include "guard_platform.h"
#include "held_signals.h"

bool opening_holds_file() { return true; }
bool on_remote_file_system(int /*fd*/) { return false; }

bool take_lease(int /*fd*/, bool* refused_for_holder) {
  *refused_for_holder = false;
  return false;
}
bool lease_lost() { return false; }
bool lease_allows_write() { return true; }
void end_lease() {}
void forget_lease_file() {}
void let_go_before_stop() {}
file_times times_of(std::FILE* /*file*/) { return {false, 0, 0, 0, 0}; }

file_outcome swap_mapped(int /*fd*/, const read_span& /*span*/, std::size_t /*field*/, const unsigned char* /*from*/,
                         const unsigned char* /*to*/) {
  return file_outcome::failed;
}
void prepare_mapped(int /*fd*/, std::int64_t /*from*/, const std::int64_t* /*offsets*/, std::size_t /*count*/) {}
void unmap_file() {}
four_stores swap_four_in_parts(unsigned char* /*at*/, const unsigned char* /*from*/, const unsigned char* /*to*/) {
  return four_stores::faulted;
}

void hold_signals_during_stores(void (*)()) {}
void begin_stores() {}
void end_stores() {}
bool stores_under_way() { return false; }

bool watch_for_faults() { return false; }
bool touch_without_fault(bool (*touch)(const void*), const void* context, bool* result) {
  *result = touch(context);
  return true;
}
