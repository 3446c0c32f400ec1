// SPDX-License-Identifier: MIT
// The guard on Windows. The walk opens each file so that nobody else may
// write, rename or delete it until it is closed (open_file), so every file is
// held from the start, and so is a stream with no file behind it: the bytes
// the walk read are still the file's, and each write is a plain one. There is
// no lease and no mapping to write through; no signal can come between two
// stores (a console's Ctrl-C runs in a thread of its own, and a write is one
// call), and none needs holding.
#include "file_guard.h"
#include "stream_io.h"

void guard_from_start() {}

void watch_file(file_guard* guard, std::FILE* file) {
  guard->file = file;
  guard->times = {};  // nobody else writes the file: there is nothing to compare them with
}

file_outcome take_file(file_guard* guard, const read_span& /*held*/) {
  guard->kind = guard_kind::held;
  return file_outcome::done;
}

file_outcome keep_file(file_guard* /*guard*/, const read_span& /*held*/) { return file_outcome::done; }

void let_go_of_file(file_guard* guard) {
  guard->kind = guard_kind::none;
  guard->retake = false;
}

std::size_t replace_in_order(file_guard* guard, const read_span& /*held*/, planned_write* writes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    planned_write& write = writes[i];
    const bool written = replace_at(guard->file, write.span.offset + static_cast<std::int64_t>(write.field),
                                    write.span.bytes + write.field, write.right, write.size);
    write.outcome = written ? file_outcome::done : file_outcome::failed;
  }
  return count;
}

std::size_t replace_unheld(file_guard* guard, planned_write* writes, std::size_t count) {
  return replace_in_order(guard, {}, writes, count);
}
