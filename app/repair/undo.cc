// SPDX-License-Identifier: MIT
#include "undo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "check_pages.h"
#include "check_texts.h"
#include "driver_texts.h"
#include "file_ptr.h"
#include "journal.h"
#include "repair_texts.h"
#include "report.h"
#include "stream_io.h"

namespace {

// Tallies for one file, from which undo_file picks its messages and status. A place that already
// holds its old bytes enters none of them.
struct undo_counts {
  std::uint64_t put_back = 0;
  std::uint64_t kept = 0;    // changed since
  std::uint64_t failed = 0;  // the system refused, or the file changed under the undo
};

// Puts one change back through the guard, where the file holds its new
// bytes.
void undo_change(file_guard* guard, const journal_change& change, undo_counts* counts) {
  const std::size_t size = change.new_bytes.size();
  unsigned char now[4];
  bool failed = false;
  // A change that is empty or longer than the four bytes of now is counted as kept before the file
  // is read, since reading it would overrun the buffer.
  if (size == 0 || size > sizeof now) {
    ++counts->kept;
    return;
  }
  const auto offset = static_cast<std::int64_t>(change.offset);
  const std::size_t got = read_at(guard->file, offset, now, size, &failed);
  if (got == size && std::memcmp(now, change.old_bytes.data(), size) == 0) return;
  if (got != size || std::memcmp(now, change.new_bytes.data(), size) != 0) {
    ++counts->kept;
    return;
  }
  const read_span held{offset, now, size};
  // The file is taken only once a write is due, so one with nothing to put back is never taken.
  if (guard->kind == guard_kind::none && take_file(guard, held) != file_outcome::done) {
    ++counts->failed;
    return;
  }
  // The outcome starts as failed, so a write counts as put back only if replace_in_order marks it
  // done.
  planned_write write{held, 0, {}, file_outcome::failed, size};
  std::memcpy(write.right, change.old_bytes.data(), size);
  replace_in_order(guard, held, &write, 1);
  if (write.outcome == file_outcome::done) {
    ++counts->put_back;
  } else {
    ++counts->failed;
  }
}

int undo_file(const journal_file& f) {
  const char* const name = f.name.c_str();
  const file_ptr file(open_to_undo(name));
  if (!file) {
    print_message(stdout, cannot_open, {name});
    print_message(stdout, line_end, {});
    return 2;
  }
  const journal_identity now = journal_identity_of(file.get());
  // An identity that cannot be determined is refused like a different one, as the offsets mean
  // nothing in another file.
  if (!now.known || now.device != f.identity.device || now.inode != f.identity.inode || now.size != f.identity.size) {
    print_message(stdout, undo_other_file, {name});
    return 1;
  }
  undo_counts counts;
  {
    file_guard guard;
    watch_file(&guard, file.get());
    // Newest first matters where changes overlap: after A to B, then B to C, the file holds C.
    // Backwards gives B, then A; forwards, the first change would find C and be kept.
    for (auto change = f.changes.rbegin(); change != f.changes.rend(); ++change) undo_change(&guard, *change, &counts);
    let_go_of_file(&guard);
  }
  const bool closed = std::fflush(file.get()) == 0;
  // A failed flush adds one failure, making the status 2 even when each write was reported done.
  if (!closed) ++counts.failed;
  print_message(stdout, undo_done, {name, counts.put_back});
  if (counts.kept > 0) print_message(stdout, undo_kept, {name, counts.kept});
  if (counts.failed > 0) print_message(stdout, undo_failed, {name, counts.failed});
  return counts.failed > 0 ? 2 : counts.kept > 0 ? 1 : 0;
}

}  // namespace

int undo_changes(const char* journal_name) {
  ready_to_mend();
  std::vector<journal_file> files;
  if (!read_journal(journal_name, &files)) {
    print_message(stderr, undo_unreadable, {journal_name});
    return 2;
  }
  int status = 0;
  // The last first, as a file named twice was repaired twice.
  for (auto f = files.rbegin(); f != files.rend(); ++f) status = std::max(status, undo_file(*f));
  flush_report(stdout);
  return status;
}
