// SPDX-License-Identifier: MIT
// The guard on Linux: a write lease, else writes through a shared mapping,
// each compared with the file (file_guard.h).
#include <algorithm>
#include <cstring>

#include "fault_catch.h"
#include "file_guard.h"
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

bool same_times(const file_times& a, const file_times& b) {
  return a.modified_s == b.modified_s && a.modified_ns == b.modified_ns && a.changed_s == b.changed_s &&
         a.changed_ns == b.changed_ns;
}

// Whether the file's times are still those the guard noted: nothing was
// written to the pages the walk no longer holds.
file_outcome times_kept(const file_guard& guard) {
  if (!guard.times.known) return file_outcome::done;
  const file_times now = times_of(guard.file);
  if (!now.known) return file_outcome::unreadable;
  return same_times(now, guard.times) ? file_outcome::done : file_outcome::changed;
}

// After the walk's own writes, while no other program's can have come
// after them (under the lease, before it is let go), or right after them.
void note_times(file_guard* guard) {
  if (guard->times.known) guard->times = times_of(guard->file);
}

// Takes the lease, or falls back to writes through a mapping.
file_outcome lease_or_map(file_guard* guard, const read_span& held) {
  bool refused_for_holder = false;
  if (take_lease(descriptor(guard->file), &refused_for_holder)) {
    guard->kind = guard_kind::leased;
    guard->retake = false;
    // Everything in the buffer was read before the file was taken, and the
    // pages before it when the times were noted.
    const file_outcome bytes = compare(guard->file, held);
    return bytes == file_outcome::done ? times_kept(*guard) : bytes;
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

// The write of a held or leased file: a plain write that another program
// cannot have come before, all new or all old (replace_at). Under a lease
// that is being broken nothing is written, and *allowed is false.
file_outcome write_held(const file_guard& guard, const planned_write& write, bool* allowed) {
  *allowed = guard.kind != guard_kind::leased || lease_allows_write();
  if (!*allowed) return file_outcome::failed;
  return replace_at(guard.file, write.span.offset + static_cast<std::int64_t>(write.field),
                    write.span.bytes + write.field, write.right, write.size)
             ? file_outcome::done
             : file_outcome::failed;
}

// The signals that would end or stop the program, held back for as long as
// it lives: across one correction.
struct correction_under_way {
  correction_under_way() { begin_stores(); }
  correction_under_way(const correction_under_way&) = delete;
  correction_under_way& operator=(const correction_under_way&) = delete;
  ~correction_under_way() { end_stores(); }
};

// The compare buffer of a run of writes through the mapping: the file's
// bytes from where a group's comparison begins to its last span's end.
constexpr std::size_t group_size = most_held;
unsigned char group_bytes[group_size];

std::int64_t end_of(const read_span& span) { return span.offset + static_cast<std::int64_t>(span.size); }

// The walk's bytes at `offset` of the file, within `held`.
const unsigned char* held_at(const read_span& held, std::int64_t offset) { return held.bytes + (offset - held.offset); }

// The first of `count` writes where the file no longer holds what the walk
// read, from `offset` (in `held`) to the end of the write's span, read into
// group_bytes; `count` when it holds all. A write whose outcome is done must
// hold its new bytes; *why tells a change from a failed read.
std::size_t first_changed(std::FILE* file, const read_span& held, std::int64_t offset, const planned_write* writes,
                          std::size_t count, file_outcome* why) {
  bool read_failed = false;
  const std::size_t size = static_cast<std::size_t>(end_of(writes[count - 1].span) - offset);
  const std::size_t got = read_at(file, offset, group_bytes, size, &read_failed);
  std::int64_t from = offset;
  for (std::size_t i = 0; i < count; ++i) {
    const planned_write& w = writes[i];
    const std::int64_t field = w.span.offset + static_cast<std::int64_t>(w.field);
    const unsigned char* const file_bytes = group_bytes + (from - offset);
    const auto before = static_cast<std::size_t>(field - from);
    const auto after = static_cast<std::size_t>(end_of(w.span) - field - static_cast<std::int64_t>(w.size));
    const unsigned char* const now = w.outcome == file_outcome::done ? w.right : w.span.bytes + w.field;
    if (static_cast<std::size_t>(end_of(w.span) - offset) > got) {
      *why = read_failed ? file_outcome::unreadable : file_outcome::changed;
      return i;
    }
    const auto written = static_cast<std::int64_t>(w.size);
    if (std::memcmp(file_bytes, held_at(held, from), before) != 0 ||
        std::memcmp(file_bytes + before, now, w.size) != 0 ||
        std::memcmp(file_bytes + before + w.size, held_at(held, field + written), after) != 0) {
      *why = file_outcome::changed;
      return i;
    }
    from = end_of(w.span);
  }
  return count;
}

// How many writes make one group: from `offset` to the last one's end they
// fit group_bytes.
std::size_t group_of(std::int64_t offset, const planned_write* writes, std::size_t count) {
  std::size_t n = 1;
  while (n < count && static_cast<std::size_t>(end_of(writes[n].span) - offset) <= group_size) ++n;
  return n;
}

// One group of writes through the mapping, compared from `offset` on;
// returns how many were made, as replace_in_order() does.
std::size_t replace_group(file_guard* guard, const read_span& held, std::int64_t offset, planned_write* writes,
                          std::size_t count) {
  std::FILE* const file = guard->file;
  const int fd = descriptor(file);
  for (std::size_t i = 0; i < count; ++i) writes[i].outcome = file_outcome::failed;
  file_outcome why = file_outcome::changed;
  std::size_t made = first_changed(file, held, offset, writes, count, &why);
  // The pages before those in hand: after the bytes, so that a change while
  // they were read is seen too.
  if (made > 0) {
    if (const file_outcome times = times_kept(*guard); times != file_outcome::done) {
      made = 0;
      why = times;
    }
  }
  if (made < count) writes[made].outcome = why;

  static std::int64_t at[group_size / 4];
  for (std::size_t i = 0; i < made; ++i) at[i] = writes[i].span.offset + static_cast<std::int64_t>(writes[i].field);
  prepare_mapped(fd, offset, at, made);
  for (std::size_t i = 0; i < made; ++i) {
    planned_write& w = writes[i];
    w.outcome = swap_mapped(fd, w.span, w.field, w.size, w.span.bytes + w.field, w.right);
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
  const std::size_t kept = first_changed(file, held, offset, writes, made, &why);
  note_times(guard);
  if (kept == made) return made;
  for (std::size_t i = kept; i < made; ++i) {
    if (writes[i].outcome == file_outcome::done)
      swap_mapped(fd, writes[i].span, writes[i].field, writes[i].size, writes[i].right,
                  writes[i].span.bytes + writes[i].field);
  }
  writes[kept].outcome = why;
  return kept;
}

// Writes through the mapping, group by group, each compared from where the
// one before ended; the first from the start of `held`.
std::size_t replace_mapped(file_guard* guard, const read_span& held, planned_write* writes, std::size_t count) {
  std::size_t made = 0;
  std::int64_t offset = held.offset;
  // A walk holds at most most_held bytes; should the first span end further
  // from the start, what lies before it is compared on its own.
  if (static_cast<std::size_t>(end_of(writes[0].span) - offset) > group_size) {
    const read_span before{offset, held.bytes, static_cast<std::size_t>(writes[0].span.offset - offset)};
    if (const file_outcome head = compare(guard->file, before); head != file_outcome::done) {
      writes[0].outcome = head;
      return 0;
    }
    offset = writes[0].span.offset;
  }
  while (made < count) {
    const std::size_t n = group_of(offset, writes + made, count - made);
    const std::size_t group_made = replace_group(guard, held, offset, writes + made, n);
    made += group_made;
    if (group_made < n) break;
    offset = end_of(writes[made - 1].span);
  }
  return made;
}

// `held` as the file holds it after the first `made` of `writes`: their
// new bytes in place of the old. The walk puts them into its buffer
// only once all are made, so the mapping, taken over when the lease is lost
// in the middle of them, compares with these.
read_span as_written(const read_span& held, const planned_write* writes, std::size_t made) {
  static unsigned char written[most_held];
  if (std::none_of(writes, writes + made, [](const planned_write& w) { return w.outcome == file_outcome::done; }))
    return held;
  std::memcpy(written, held.bytes, held.size);
  for (std::size_t i = 0; i < made; ++i) {
    if (writes[i].outcome != file_outcome::done) continue;
    const std::int64_t field = writes[i].span.offset + static_cast<std::int64_t>(writes[i].field);
    std::memcpy(written + (field - held.offset), writes[i].right, writes[i].size);
  }
  return {held.offset, written, held.size};
}

// The writes made as they are while nobody else can write the file (held,
// or under the lease), in their order; returns how many were made, and
// stops where the lease is lost (the rest go through the mapping).
std::size_t write_while_held(file_guard* guard, planned_write* writes, std::size_t count) {
  std::size_t made = 0;
  while (made < count && guard->kind != guard_kind::mapped) {
    planned_write& write = writes[made];
    bool allowed = false;
    write.outcome = write_held(*guard, write, &allowed);
    if (guard->kind == guard_kind::leased && (!allowed || lease_lost())) {
      // A break that came during this correction waits for its end: the
      // lease is still held, no other program's write can have come yet,
      // and the times after the walk's own writes are noted. One that came
      // before (while the walk waited on its reader) was let go at once:
      // another program may have written since, and the times stay those
      // noted under the lease, for the mapping's comparisons.
      if (lease_still_held()) note_times(guard);
      lose_lease(guard);
    }
    if (allowed) ++made;  // else again, through the mapping
  }
  if (guard->kind == guard_kind::leased) note_times(guard);
  return made;
}

// Whether another program may write the file beside the walk: it holds it
// open for writing, or mapped writable. Its write can come between the
// walk's look at the bytes and its own, and a store into a mapping moves no
// file time, so nothing is written then. Asked before a run of writes
// through the mapping where the lease was refused because the file is open
// elsewhere (a reader's open does that too), unless nobody has opened the
// file since the last answer; where the lease is refused for another reason
// the system cannot tell.
bool writer_beside(file_guard* guard) {
  if (!guard->retake || !writer_question_due()) return false;
  unmap_file();
  const writer_check found = other_writer(descriptor(guard->file));
  return found == writer_check::writer || found == writer_check::lost;
}

}  // namespace

void guard_from_start() {
  watch_for_faults();
  // From the start: a signal that ends the program waits for the report
  // of what it did (end_request.h), also before the first correction.
  hold_signals_during_stores(nullptr);
}

void watch_file(file_guard* guard, std::FILE* file) {
  guard->file = file;
  guard->times = times_of(file);
}

file_outcome take_file(file_guard* guard, const read_span& held) {
  const int fd = descriptor(guard->file);
  if (fd < 0) {
    // No other program can reach a stream with no file behind it (in
    // memory).
    guard->kind = guard_kind::held;
    guard->times.known = false;
    return file_outcome::done;
  }
  guard->remote = on_remote_file_system(fd);
  hold_signals_during_stores(let_go_before_stop);
  watch_for_faults();
  return lease_or_map(guard, held);
}

file_outcome keep_file(file_guard* guard, const read_span& held) {
  if (guard->kind == guard_kind::leased && lease_lost()) lose_lease(guard);
  if (guard->retake && guard->kind != guard_kind::leased) return lease_or_map(guard, held);
  return file_outcome::done;
}

void let_go_of_file(file_guard* guard) {
  end_lease();
  forget_lease_file();
  forget_writer_question();
  unmap_file();
  guard->kind = guard_kind::none;
  guard->retake = false;
}

std::size_t replace_in_order(file_guard* guard, const read_span& held, planned_write* writes, std::size_t count) {
  const correction_under_way holding_signals;
  std::size_t made = write_while_held(guard, writes, count);
  if (made < count && guard->kind == guard_kind::mapped) {
    if (writer_beside(guard)) {
      writes[made].outcome = file_outcome::changed;
    } else {
      made += replace_mapped(guard, as_written(held, writes, made), writes + made, count - made);
    }
  }
  return made;
}

std::size_t replace_unheld(file_guard* guard, planned_write* writes, std::size_t count) {
  const correction_under_way holding_signals;
  return write_while_held(guard, writes, count);
}
