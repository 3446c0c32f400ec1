// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Touching a shared mapping of a file faults (SIGBUS) where the file no
// longer holds the memory page touched (another program cut it off), or
// where the system has no room to put a page in (a full file system, a
// hole). Such a fault while the walk touches the mapping ends only that
// touch.
//
// The handler stays in place for the rest of the program once installed. A
// SIGBUS that another process sent (kill, sigqueue) is no fault and changes
// nothing; a fault anywhere else ends the program as it would have without
// the handler.

// Installs the handler; once for the program. False when it cannot be.
bool watch_for_faults();

// Runs touch(context), which touches the mapping and nothing else that could
// fault. False when it faulted; *result is its result otherwise. `touch`
// must be a plain function that leaves nothing to clean up when a fault
// jumps out of it.
bool touch_without_fault(bool (*touch)(const void* context), const void* context, bool* result);
