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

void prepare_writes(file_guard* guard, std::int64_t from, const std::int64_t* offsets, std::size_t count) {
  if (guard->kind == guard_kind::mapped) prepare_mapped(descriptor(guard->file), from, offsets, count);
}

file_outcome replace_four_bytes(file_guard* guard, const read_span& span, std::size_t field,
                                const unsigned char* right) {
  const std::int64_t at = span.offset + static_cast<std::int64_t>(field);
  const unsigned char* const old = span.bytes + field;
  if (guard->kind != guard_kind::mapped) {
    bool allowed = false;
    const file_outcome result = write_held(*guard, at, old, right, &allowed);
    if (guard->kind == guard_kind::leased && (!allowed || lease_lost())) lose_lease(guard);
    if (allowed) return result;
  }
  const file_outcome result = replace_mapped(descriptor(guard->file), span, field, right);
  if (result != file_outcome::unreadable) return result;
  // The bytes could not be read through the mapping. A page in a hole faults
  // for want of space to put it in memory (tmpfs), though the file can be
  // read: then the write fails too.
  const file_outcome held = compare(guard->file, span);
  return held == file_outcome::done ? file_outcome::failed : held;
}
