// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "read_span.h"

// Writes through a shared mapping of the file, for a walk that has no lease:
// any other program may write or truncate the file at any moment. Four bytes
// are replaced by a compare-and-swap (swap_bytes.h), which takes them only
// when they still hold the old ones. A store into a mapping can never make a
// file longer: a page that another program has cut off faults (SIGBUS,
// fault_catch.h), which ends the write. A fault while the file still holds
// the span is a failed write (no space for a page of a sparse or
// copy-on-write file). The comparisons around the swaps are
// file_guard_posix.cc's.
//
// Stores through a mapping raise no change notice (inotify) of their own, so
// a program that reads the file on every change does not come back for each
// write.

// Swaps the `size` bytes at `field` of `span` in the file open on `fd` from
// `from` to `to` (four, a checksum; or one, a bit set back, in one atomic
// step of its own), with the memory faulted in first and the signals that
// would end or stop the program held back (held_signals.h). done; changed
// when they no longer hold `from` or the file was cut; failed when the
// system takes no store, or the file cannot be mapped.
file_outcome swap_mapped(int fd, const read_span& span, std::size_t field, std::size_t size, const unsigned char* from,
                         const unsigned char* to);

// Faults in for writing, in as few calls as it can, the memory pages of the
// file open on `fd` that hold the four bytes at `offsets`, whose spans begin
// at `from` or later (file_guard.h).
void prepare_mapped(int fd, std::int64_t from, const std::int64_t* offsets, std::size_t count);

// Lets go of the mapping; the walk calls it on its way out.
void unmap_file();

// The stores of one write, on the four bytes at `at` in a window watched for
// faults (fault_catch.h): from `from` to `to`, part by part (swap_bytes.h).
// When the second part faults or no longer holds `from`, the first goes
// back, so the four bytes are only ever all `from` or all `to`.
// swap_mapped() faults the memory in first and holds signals back around
// them (held_signals.h); the tests call it bare.
enum class four_stores { done, differ, faulted };
four_stores swap_four_in_parts(unsigned char* at, const unsigned char* from, const unsigned char* to);
