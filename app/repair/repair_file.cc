// SPDX-License-Identifier: MIT
#include "repair_file.h"

#include <algorithm>
#include <cerrno>

#include "journal_platform.h"

namespace {

bool record_first(void* context, std::FILE* file, const planned_write* writes, std::size_t count) {
  return record_ahead(static_cast<undo_journal*>(context), file, writes, count);
}

bool record_second(void* context, std::FILE* file, const planned_write* writes, std::size_t count) {
  return record_batch(static_cast<undo_journal*>(context), file, writes, count);
}

// The first walk's counts are of what would be done: where nothing is, all
// its wrong pages are left.
void nothing_done(walk_result* walk) {
  walk->pages_restamped = 0;
  walk->pages_set_back = 0;
  walk->pages_left = walk->pages_wrong;
}

bool any_count(const file_findings& found) {
  return std::any_of(found.count.begin(), found.count.end(), [](std::uint64_t n) { return n > 0; });
}

}  // namespace

namespace {

bool record_held(void* context, std::FILE* file, const planned_write* writes, std::size_t count) {
  return record_writes(static_cast<undo_journal*>(context), file, writes, count);
}

bool sync_held(void* context) { return sync_journal(static_cast<undo_journal*>(context)); }

bool begin_held_sync(void* context) { return begin_journal_sync(static_cast<undo_journal*>(context)); }

bool end_held_sync(void* context) { return end_journal_sync(static_cast<undo_journal*>(context)); }

// The file opened again to be written, in place of the one read; false, with
// done->cannot_write, when it cannot be.
bool open_to_write(file_ptr* file, const char* name, repaired_file* done) {
  errno = 0;
  std::FILE* const writable = reopen_to_write(file->get(), name);
  if (writable == nullptr) {
    done->cannot_write = true;
    done->error = errno != 0 ? errno : EACCES;
    return false;
  }
  file->reset(writable);  // and the descriptor read through closed
  return true;
}

// Two walks, where one held too much: the first only looks, and records
// what the plan would write; all of it reaches the disk in one batch before
// the second walk writes.
repaired_file repair_in_two_walks(repair_setup* setup, file_ptr* file, const char* name, std::FILE* out,
                                  walk_words words) {
  repaired_file done;
  undo_journal& journal = setup->journal;
  repair_request first;
  first.dry_run = true;
  journal.for_file = nullptr;
  journal.shown = name;
  const std::uint64_t recorded = journal.writes;
  if (!setup->dry_run) first.journal = {&journal, record_first, nullptr, nullptr, nullptr};
  done.walk = walk_pages(file->get(), nullptr, walk_mode::repair, words, &first);
  nothing_done(&done.walk);
  if (journal.failed || !any_count(done.walk.found)) return done;
  repair_request second;
  second.looked = done.walk.found;
  // The second walk writes only what the first planned, and the rest of
  // the file does not take back.
  second.dry_run = setup->dry_run || journal.writes == recorded;
  if (!second.dry_run) {
    if (!sync_journal(&journal) || !open_to_write(file, name, &done)) return done;
    journal.for_file = file->get();
    second.journal = {&journal, record_second, nullptr, nullptr, nullptr};
  }
  done.walk = walk_pages(file->get(), out, walk_mode::repair, words, &second);
  return done;
}

}  // namespace

repaired_file repair_file(repair_setup* setup, file_ptr* file, const char* name, std::FILE* out, walk_words words) {
  repaired_file done;
  undo_journal& journal = setup->journal;
  repair_request one;
  one.dry_run = setup->dry_run;
  one.hold = &setup->hold;
  done.walk = walk_pages(file->get(), out, walk_mode::repair, words, &one);
  if (setup->hold.gave_up) return repair_in_two_walks(setup, file, name, out, words);
  std::FILE* writable = nullptr;
  if (settle_held(&setup->hold, done.walk.found) > 0 && !setup->dry_run && open_to_write(file, name, &done)) {
    writable = file->get();
    journal.for_file = nullptr;
    journal.shown = name;
    one.journal = {&journal, record_held, sync_held, begin_held_sync, end_held_sync};
  }
  finish_held_repairs(writable, out, words, one, &done.walk);
  return done;
}

int repair_status_of(const walk_result& walk) {
  int status = walk.pages_left > 0 ? 1 : 0;
  for (const finding_row& row : finding_table) {
    if (is_reason(row.kind) || row.kind == finding::wrong_page) continue;
    if (count_of(walk.found, row.kind) > 0) status = std::max(status, row.status);
  }
  return status;
}
