// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Corrections through a shared mapping of the file, for a walk that has no
// lease: any other program may write or truncate the file at any moment.
//
// The page is compared through the mapping with the page as the walk read
// it, its checksum is replaced by a compare-and-swap (swap_bytes.h), and the
// page is compared once more; when anything changed, the swap is undone
// (unless the other program has written the checksum meanwhile). A store
// into a mapping can never make a file longer: a page that another program
// has cut off faults (SIGBUS), which ends the correction. A fault while the
// file still holds the page is a failed write (no space for a page of a
// sparse or copy-on-write file) or a failed read.
//
// Stores through a mapping raise no change notice (inotify) of their own, so
// a program that reads the file on every change does not come back for each
// correction.

enum class mapped_result {
  written,     // the page holds the new checksum
  failed,      // the file holds the page but did not take the write; nothing changed
  changed,     // another program changed or cut the page; nothing of ours is left in it
  unreadable,  // the page could not be read through the mapping (a failed read, or no memory for it)
  unmappable,  // the file cannot be mapped for writing
};

// Gives the page of `page_size` bytes at `offset` in the file open on `fd`
// the checksum `right` (4 bytes), if the file still holds exactly `page` (the
// page as read, its old checksum included).
mapped_result correct_mapped(int fd, std::int64_t offset, const unsigned char* page, std::size_t page_size,
                             const unsigned char* right);

// Lets go of the mapping; the walk calls it on its way out.
void unmap_file();

// The stores of one correction, on the four checksum bytes at `crc` in a
// window watched for faults (fault_catch.h): from `from` to `to`, part by
// part (swap_bytes.h). When the second part faults or no longer holds
// `from`, the first goes back, so the four bytes are only ever all `from` or
// all `to`. correct_mapped() faults the memory in first and holds signals
// back around them (held_signals.h); the tests call it bare.
enum class crc_stores { done, differ, faulted };
crc_stores swap_crc_in_parts(unsigned char* crc, const unsigned char* from, const unsigned char* to);
