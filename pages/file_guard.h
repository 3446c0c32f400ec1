// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Another program may shorten, truncate or rewrite a file while the walk is
// in it. A checksum must then not be written: it would go over content the
// file no longer holds, or past its end, which makes the file longer. So the
// walk takes the file before its first correction, in one of these ways:
//
// - Linux, when the kernel grants it: a write lease (fcntl F_SETLEASE). Any
//   other program's open or truncate of the file waits until the lease is
//   let go, so the walk writes with plain pwrite. The kernel tells of such a
//   wish with a real-time signal (F_SETSIG), which the walk unblocks; the
//   handler asks the kernel whether the lease is really being broken, so no
//   signal from elsewhere can imitate it, and lets the lease go at once, or
//   right after a write that is under way. Ctrl-Z (SIGTSTP, SIGTTIN, SIGTTOU)
//   lets it go before the walk stops, so that nobody waits on a stopped walk.
//   The lease is refused when someone else has the file open, to a user who
//   does not own the file (root may), and on file systems without leases.
// - Without a lease (refused, or lost to another program's open): each
//   correction goes through a shared mapping of the file (file_map.h), which
//   another program's write or truncate cannot slip into. The lease is asked
//   for again before each block the walk reads, when it was lost or refused
//   because another program had the file open.
// - Where the file cannot be mapped for writing either (an address space
//   limit, a file system that cannot map files), nothing is written to the
//   page: its correction fails. A write after a look at the page could
//   come after another program's truncate and make the file longer.
// - Windows: the file is opened so that nobody else may write it while the
//   walk is in it (open_file), so it is held already; so is a stream with no
//   file behind it (in memory, in the tests).
//
// On network and FUSE file systems every way guards only against programs on
// this machine that go through its kernel: changes made on another machine,
// or underneath a FUSE file system, are not seen.

enum class guard_kind {
  none,    // not taken yet
  held,    // nobody else may write the file
  leased,  // a write lease: nobody else may open or truncate it
  mapped,  // corrections through a shared mapping
};

struct file_guard {
  std::FILE* file = nullptr;
  guard_kind kind = guard_kind::none;
  bool retake = false;  // the lease was lost or refused for another holder: ask again
  bool remote = false;  // a network or FUSE file system
};

// What the walk has read from the file and not yet walked, with the page's
// old checksum: `size` bytes at `offset`, and room to read them again. Once
// a lease is taken, they are compared with the file.
struct unwalked_bytes {
  std::int64_t offset;
  const unsigned char* bytes;
  std::size_t size;
  unsigned char* scratch;
  std::size_t scratch_size;
};

enum class guard_check {
  same,        // the file holds what the walk read
  changed,     // another program changed it
  unreadable,  // reading it again failed
};

// Takes guard->file before the walk first writes to it.
guard_check take_file(file_guard* guard, const unwalked_bytes& unwalked);

// Before each block the walk reads once the file is taken: notices a lease
// that was lost, and takes the lease again when the file allows.
guard_check keep_file(file_guard* guard, const unwalked_bytes& unwalked);

// Lets go of the file; the walk calls it on its way out.
void let_go_of_file(file_guard* guard);

enum class correction {
  written,
  failed,      // the system did not take the write; the old bytes are in place
  changed,     // another program changed or cut the page, or asked for the file
  unreadable,  // reading the page again failed
};

// Gives the page of `page_size` bytes at `offset`, which holds `page` (its old
// checksum included), the checksum `right` (4 bytes). `scratch` holds a page.
correction correct_page(file_guard* guard, std::int64_t offset, const unsigned char* page, std::size_t page_size,
                        const unsigned char* right, unsigned char* scratch);

// True when the `size` bytes at `offset` of `file` equal `bytes`, read
// through `scratch` (`scratch_size` bytes). *read_failed tells a read that
// failed from bytes that differ or a file that ends too soon.
bool file_holds(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
                unsigned char* scratch, std::size_t scratch_size, bool* read_failed);
