// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_guard.h"

// Writes through a shared mapping of the file, for a walk that has no lease:
// any other program may write or truncate the file at any moment.
//
// The span is compared through the mapping with the bytes as the walk read
// them, its four bytes are replaced by a compare-and-swap (swap_bytes.h),
// and the span is compared once more; when anything changed, the swap is
// undone (unless the other program has written the four bytes meanwhile). A
// store into a mapping can never make a file longer: a page that another
// program has cut off faults (SIGBUS, fault_catch.h), which ends the write. A
// fault while the file still holds the span is a failed write (no space for
// a page of a sparse or copy-on-write file) or a failed read.
//
// Stores through a mapping raise no change notice (inotify) of their own, so
// a program that reads the file on every change does not come back for each
// write.

// Gives the four bytes at `field` of `span` the value `right` in the file
// open on `fd`, if the file still holds exactly `span`. failed when the file
// cannot be mapped; unreadable when the span cannot be read through the
// mapping (a failed read, or no memory for the page).
file_outcome replace_mapped(int fd, const read_span& span, std::size_t field, const unsigned char* right);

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
// replace_mapped() faults the memory in first and holds signals back around
// them (held_signals.h); the tests call it bare.
enum class four_stores { done, differ, faulted };
four_stores swap_four_in_parts(unsigned char* at, const unsigned char* from, const unsigned char* to);
