// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Another program may shorten, truncate or rewrite a file while the walk is
// in it. A checksum must then not be written: it would go over content the
// file no longer holds, or past its end, which makes the file longer. So the
// walk takes the file before its first correction, and writes only while no
// other program can have changed it.
//
// - Linux: a write lease (fcntl F_SETLEASE). Any other program's open or
//   truncate of the file waits until the lease is let go. The kernel tells
//   with SIGIO; the lease is let go at once, or right after a write that is
//   under way, and nothing more is written to the file. The lease is refused
//   when someone else has the file open, to a user who does not own the file
//   (root may), and on file systems without leases (network ones among
//   them). The kernel breaks a lease by force when it is not let go within
//   /proc/sys/fs/lease-break-time (45 s): a walk stopped longer than that in
//   the middle of a write is not guarded.
// - Windows: the file is opened so that nobody else may write it while the
//   walk is in it (open_file), so it is held already.
// - Otherwise, or where the lease is refused: the page is read again and
//   compared right before each correction. Another program can still act
//   between that look and the write.

enum class guard_kind {
  none,    // not taken yet
  held,    // nobody else may write the file
  leased,  // held until another program asks for it
  looked,  // looked at before each write
};

// Takes `file` before the walk first writes to it.
guard_kind take_file(std::FILE* file);

// True once another program has asked for the leased file: the lease is gone,
// and the file must not be written any more.
bool file_asked_for();

// Lets go of the file; the walk calls it on its way out.
void let_go_of_file();

// True when the file holds `size` bytes at `offset` equal to `bytes`, read
// through `scratch` (`scratch_size` bytes). *read_failed tells a read that
// failed from bytes that differ or a file that ends too soon.
bool file_holds(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
                unsigned char* scratch, std::size_t scratch_size, bool* read_failed);

enum class correction { written, failed, not_allowed };

// Writes `right` over the `size` bytes at `offset`, which hold `old`, unless
// another program has asked for the leased file. When the system takes only
// part of it, `old` is written back over that part (as far as the system lets
// it), so that the bytes are either all new or all old.
correction correct_at(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* right,
                      std::size_t size);
