// SPDX-License-Identifier: MIT
#include "file_guard.h"

#include <algorithm>
#include <cstring>

#include "fault_catch.h"
#include "file_map.h"
#include "guard_platform.h"
#include "held_signals.h"
#include "stream_io.h"

namespace {

int descriptor(std::FILE* file) { return fileno(file); }

// True when the file holds `span`, read through a buffer of the guard's
// own; *read_failed tells a read that failed from bytes that differ or a
// file that ends too soon.
bool file_holds(std::FILE* file, const read_span& span, bool* read_failed) {
  static unsigned char scratch[64 * 1024];
  *read_failed = false;
  for (std::size_t done = 0; done < span.size;) {
    const std::size_t part = std::min(span.size - done, sizeof scratch);
    const std::size_t got = read_at(file, span.offset + static_cast<std::int64_t>(done), scratch, part, read_failed);
    if (got < part || std::memcmp(scratch, span.bytes + done, part) != 0) return false;
    done += part;
  }
  return true;
}

file_outcome compare(std::FILE* file, const read_span& span) {
  bool read_failed = false;
  if (file_holds(file, span, &read_failed)) return file_outcome::done;
  return read_failed ? file_outcome::unreadable : file_outcome::changed;
}

// Takes the lease, or falls back to writes through a mapping.
file_outcome lease_or_map(file_guard* guard, const read_span& unwalked) {
  bool refused_for_holder = false;
  if (take_lease(descriptor(guard->file), &refused_for_holder)) {
    guard->kind = guard_kind::leased;
    guard->retake = false;
    // Everything still to be walked in the buffer was read before the file
    // was taken.
    return compare(guard->file, unwalked);
  }
  guard->retake = refused_for_holder;
  if (guard->kind == guard_kind::none) guard->kind = guard_kind::mapped;
  return file_outcome::done;
}

// A lease that another program asked for is gone: writes go through the
// mapping from here on, and the lease is asked for again later.
void lose_lease(file_guard* guard) {
  end_lease();
  guard->kind = guard_kind::mapped;
  guard->retake = true;
}

// A plain write that another program cannot have come before: under a lease,
// or on a file nobody else may write. When the system takes only part of it,
// the old bytes go back over that part (as far as the system lets them), so
// that the bytes are either all new or all old.
file_outcome write_over(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* right) {
  std::size_t touched = 0;
  if (write_at(file, offset, right, 4, &touched)) return file_outcome::done;
  std::size_t ignored = 0;
  if (touched > 0) write_at(file, offset, old, touched, &ignored);
  return file_outcome::failed;
}

// The write of a held or leased file, with the signals that would end or
// stop the program held back. Under a lease that is being broken nothing is
// written, and *allowed is false.
file_outcome write_held(const file_guard& guard, std::int64_t offset, const unsigned char* old,
                        const unsigned char* right, bool* allowed) {
  begin_stores();
  *allowed = guard.kind != guard_kind::leased || lease_allows_write();
  const file_outcome result = *allowed ? write_over(guard.file, offset, old, right) : file_outcome::failed;
  end_stores();
  return result;
}

// The compare buffer of a run of writes through the mapping: the file's
// bytes from the first span of a group of writes to the last one's end.
constexpr std::size_t group_size = std::size_t{512} * 1024;
unsigned char group_bytes[group_size];

std::int64_t end_of(const read_span& span) { return span.offset + static_cast<std::int64_t>(span.size); }

// The first of `count` writes whose span the file no longer holds, read
// into group_bytes from `offset`; `count` when it holds all. A write whose
// outcome is done must hold its new bytes; *why tells a change from a
// failed read.
std::size_t first_changed(std::FILE* file, std::int64_t offset, const planned_write* writes, std::size_t count,
                          file_outcome* why) {
  bool read_failed = false;
  const std::size_t size = static_cast<std::size_t>(end_of(writes[count - 1].span) - offset);
  const std::size_t got = read_at(file, offset, group_bytes, size, &read_failed);
  for (std::size_t i = 0; i < count; ++i) {
    const planned_write& w = writes[i];
    const auto at = static_cast<std::size_t>(w.span.offset - offset);
    const unsigned char* const held = group_bytes + at;
    const unsigned char* const four = w.outcome == file_outcome::done ? w.right : w.span.bytes + w.field;
    const std::size_t after = w.field + 4;
    if (at + w.span.size > got) {
      *why = read_failed ? file_outcome::unreadable : file_outcome::changed;
      return i;
    }
    if (std::memcmp(held, w.span.bytes, w.field) != 0 || std::memcmp(held + w.field, four, 4) != 0 ||
        std::memcmp(held + after, w.span.bytes + after, w.span.size - after) != 0) {
      *why = file_outcome::changed;
      return i;
    }
  }
  return count;
}

// How many writes from `first` on make one group: their spans from the
// first's start to the last's end fit group_bytes.
std::size_t group_of(const planned_write* writes, std::size_t count) {
  std::size_t n = 1;
  while (n < count && static_cast<std::size_t>(end_of(writes[n].span) - writes[0].span.offset) <= group_size) ++n;
  return n;
}

// One group of writes through the mapping; returns how many were made, as
// replace_in_order() does.
std::size_t replace_group(std::FILE* file, planned_write* writes, std::size_t count) {
  const int fd = descriptor(file);
  const std::int64_t offset = writes[0].span.offset;
  for (std::size_t i = 0; i < count; ++i) writes[i].outcome = file_outcome::failed;
  file_outcome why = file_outcome::changed;
  std::size_t made = first_changed(file, offset, writes, count, &why);
  if (made < count) writes[made].outcome = why;

  static std::int64_t at[group_size / 4];
  for (std::size_t i = 0; i < made; ++i) at[i] = writes[i].span.offset + static_cast<std::int64_t>(writes[i].field);
  prepare_mapped(fd, offset, at, made);
  for (std::size_t i = 0; i < made; ++i) {
    planned_write& w = writes[i];
    w.outcome = swap_mapped(fd, w.span, w.field, w.span.bytes + w.field, w.right);
    if (w.outcome == file_outcome::changed) {
      made = i;
      break;
    }
  }
  // Another program may have written the rest of a span between the first
  // comparison and the swap, leaving the old four bytes as they were: the
  // swaps from the first such span on are undone (unless the other program
  // has written the four bytes meanwhile).
  if (made == 0) return 0;
  const std::size_t held = first_changed(file, offset, writes, made, &why);
  if (held == made) return made;
  for (std::size_t i = held; i < made; ++i) {
    if (writes[i].outcome == file_outcome::done)
      swap_mapped(fd, writes[i].span, writes[i].field, writes[i].right, writes[i].span.bytes + writes[i].field);
  }
  writes[held].outcome = why;
  return held;
}

// Writes through the mapping, group by group.
std::size_t replace_mapped(std::FILE* file, planned_write* writes, std::size_t count) {
  std::size_t made = 0;
  while (made < count) {
    const std::size_t n = group_of(writes + made, count - made);
    const std::size_t group_made = replace_group(file, writes + made, n);
    made += group_made;
    if (group_made < n) break;
  }
  return made;
}

}  // namespace

file_outcome take_file(file_guard* guard, const read_span& unwalked) {
  const int fd = descriptor(guard->file);
  if (fd < 0 || opening_holds_file()) {
    // No other program can reach a stream with no file behind it (in
    // memory), nor write a file the walk opened for itself.
    guard->kind = guard_kind::held;
    return file_outcome::done;
  }
  guard->remote = on_remote_file_system(fd);
  hold_signals_during_stores(let_go_before_stop);
  watch_for_faults();
  return lease_or_map(guard, unwalked);
}

file_outcome keep_file(file_guard* guard, const read_span& unwalked) {
  if (guard->kind == guard_kind::leased && lease_lost()) lose_lease(guard);
  if (guard->retake && guard->kind != guard_kind::leased) return lease_or_map(guard, unwalked);
  return file_outcome::done;
}

void let_go_of_file(file_guard* guard) {
  end_lease();
  forget_lease_file();
  unmap_file();
  guard->kind = guard_kind::none;
  guard->retake = false;
}

std::size_t replace_in_order(file_guard* guard, planned_write* writes, std::size_t count) {
  std::size_t made = 0;
  while (made < count) {
    if (guard->kind == guard_kind::mapped) {
      made += replace_mapped(guard->file, writes + made, count - made);
      break;
    }
    planned_write& write = writes[made];
    bool allowed = false;
    write.outcome = write_held(*guard, write.span.offset + static_cast<std::int64_t>(write.field),
                               write.span.bytes + write.field, write.right, &allowed);
    if (guard->kind == guard_kind::leased && (!allowed || lease_lost())) lose_lease(guard);
    if (allowed) ++made;  // else again, through the mapping
  }
  return made;
}
