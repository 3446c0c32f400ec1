// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "read_span.h"

// Another program may shorten, truncate or rewrite a file while the walk is
// in it. Four bytes must then not be written: they would go over content the
// file no longer holds, or past its end, which makes the file longer. So the
// walk takes the file before its first write, in one of these ways:
//
// - Linux, when the kernel grants it: a write lease (lease_linux.cc). Any
//   other program's open or truncate of the file waits until the lease is
//   let go, so the guard writes with plain pwrite. The kernel tells of such
//   a wish with a signal whose handler lets the lease go at once, or right
//   after the write under way. Ctrl-Z lets it go before the walk stops, so
//   that nobody waits on a stopped walk. The lease is refused when someone
//   else has the file open, to a user who does not own the file (root may),
//   and on file systems without leases.
// - Without a lease (refused, or lost to another program's open): each write
//   goes through a shared mapping of the file (file_map.h), which another
//   program's write or truncate cannot slip into. The lease is asked for
//   again before each block the walk reads, when it was lost or refused
//   because another program had the file open.
// - Where the file cannot be mapped for writing either (an address space
//   limit, a file system that cannot map files), nothing is written: a write
//   after a look at the bytes could come after another program's truncate
//   and make the file longer.
// - Windows: the file is opened so that nobody else may write it while the
//   walk is in it (open_file, file_guard_windows.cc), so it is held
//   already; so is a stream with no file behind it (in memory, in the
//   tests).
//
// Either way the four bytes (or the one byte of a bit set back) are only
// ever all old or all new, whatever the
// system refuses and whatever signal comes (held_signals.h).
//
// Before a write the guard makes sure that the file still holds everything
// the walk used to find the page: every byte the walk holds, from the start
// of its buffer, compared with the file, and for the pages walked before
// those, the file's modification and change times, which any write moves,
// as they were when the walk began or after its own last write. Where the
// times move in steps (the kernel's clock tick on older kernels, 2 seconds
// on FAT), a change to those earlier pages within the same step as the
// walk's own last write is not seen; a change to the bytes in hand always is.
//
// On network and FUSE file systems every way guards only against programs on
// this machine that go through its kernel: changes made on another machine,
// or underneath a FUSE file system, are not seen (`remote`).

enum class guard_kind {
  none,    // not taken yet
  held,    // nobody else may write the file
  leased,  // a write lease: nobody else may open or truncate it
  mapped,  // writes through a shared mapping
};

// A file's modification and change times: any write to the file moves them,
// so equal times tell that nothing was written since (but within the
// clock's step, above).
struct file_times {
  bool known;
  std::int64_t modified_s;
  std::int64_t modified_ns;
  std::int64_t changed_s;
  std::int64_t changed_ns;
};

struct file_guard {
  std::FILE* file = nullptr;
  guard_kind kind = guard_kind::none;
  bool retake = false;  // the lease was lost or refused for another holder: ask again
  bool remote = false;  // a network or FUSE file system
  file_times times{};   // as the walk began, or after its own last write
};

// The most bytes the walk may hold at a time: what it hands the calls below
// as `held`.
inline constexpr std::size_t most_held = std::size_t{512} * 1024;

// Once for the program, before it opens a file: from then on a SIGBUS that
// another process sends changes nothing (fault_catch.h), and the signals
// that end or stop the program have their handlers (held_signals.h).
void guard_from_start();

// As a walk that may write begins, before it reads: the guard is for `file`,
// and notes its times.
void watch_file(file_guard* guard, std::FILE* file);

// Takes guard->file before the walk first writes to it. Once a lease is
// taken, `held` (every byte the walk holds, from the start of its buffer)
// is compared with the file, and so are the file's times.
file_outcome take_file(file_guard* guard, const read_span& held);

// Before each block the walk reads once the file is taken: notices a lease
// that was lost, and takes the lease again when the file allows (comparing
// `held` and the times again).
file_outcome keep_file(file_guard* guard, const read_span& held);

// Lets go of the file; the walk calls it on its way out.
void let_go_of_file(file_guard* guard);

// Lets go of the file however the walk, or the writes it held, end.
struct let_go_at_end {
  explicit let_go_at_end(file_guard* taken) : guard(taken) {}
  let_go_at_end(const let_go_at_end&) = delete;
  let_go_at_end& operator=(const let_go_at_end&) = delete;
  ~let_go_at_end() { let_go_of_file(guard); }
  file_guard* guard;
};

// One write the walk asks for: the `size` bytes at `field` of `span` (the
// bytes as read, the old ones included) are to become the first `size` of
// `right`. A checksum is four bytes; a bit set back is one byte, which is
// all old or all new as trivially as it is compared with the file.
struct planned_write {
  read_span span;
  std::size_t field;
  unsigned char right[4];
  file_outcome outcome;  // what became of it: done, or failed (the system
                         // refused it), or where the writes stopped,
                         // changed or unreadable
  std::size_t size = 4;  // 1 to 4
};

// Makes the writes in their order, each only where the file still holds
// what the walk used to find it: the spans lie in the file one after the
// other, ascending, within `held`, which begins at the start of the walk's
// buffer and holds everything the walk has relied on there. Returns how
// many were made (done or failed) before the file was found changed or
// could not be read again: that write's outcome says which, and it and
// every later one are left as the file had them.
//
// Through a mapping, `held` up to each span's end is compared with the file
// before the swaps and once more after them, with the file's times between,
// and a change found after is undone from the first changed span on. The
// memory pages that hold the four bytes are faulted in for writing
// together, since each fault on its own costs several microseconds in a
// virtual machine. The signals that would end or stop the program are held
// back from the first comparison to the last undo (held_signals.h).
std::size_t replace_in_order(file_guard* guard, const read_span& held, planned_write* writes, std::size_t count);

// Writes into pages the walk read earlier and no longer holds, in their
// order: made only while nobody else can write the file (held, or under the
// lease, which take_file() got after comparing the file's times with those
// noted as the walk began). Returns how many were made (done or failed);
// it stops where the file would have to be written through the mapping (no
// lease, or one lost meanwhile): the caller reads those pages again and
// hands them to replace_in_order().
std::size_t replace_unheld(file_guard* guard, planned_write* writes, std::size_t count);
