// SPDX-License-Identifier: MIT
#include "repair_hold.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "check_pages.h"
#include "page_view.h"
#include "report.h"
#include "stream_io.h"

namespace {

// A line and a JSON name for each reason a page is left, from not_proved on.
static_assert(std::size(left_lines) == static_cast<std::size_t>(left_because::headers_unchecked));
static_assert(std::size(left_because_names) == std::size(left_lines));

// The longest line of the look for a wrong page, or its JSON object.
constexpr std::size_t most_wrong_page_line =
    std::max(longest_report(finding::checksum_bit, finding::unexplained), most_finding_json + 1);

// The held writes are handed to the journal and the guard this many at a
// time.
constexpr std::size_t batch_size = 4096;
planned_write batch[batch_size];
std::size_t batch_page[batch_size];  // each one's page among those held
// Pages read again to be written through the mapping: as many as the guard
// compares at once.
unsigned char again[most_held];

// The held pages let go of, but for the first block where `keep_first`:
// a run over many files takes it once, not once a file.
void let_go_of_pages(held_pages* pages, bool keep_first) {
  const std::size_t kept = keep_first ? std::min<std::size_t>(pages->blocks.size(), 1) : 0;
  for (std::size_t b = kept; b < pages->blocks.size(); ++b) give_back_held_block(pages->blocks[b]);
  pages->blocks.resize(kept);
  pages->count = 0;
}

void give_up(repair_hold* hold) {
  hold->gave_up = true;
  std::string().swap(hold->text);
  let_go_of_pages(&hold->pages, false);
}

bool room_for(repair_hold* hold, std::size_t text, std::size_t pages) {
  if (hold->gave_up) return false;
  const std::size_t after = hold->text.size() + text + (hold->pages.size() + pages) * sizeof(held_page);
  if (after <= hold->most) return true;
  give_up(hold);
  return false;
}

bool writes_to(const held_page& page) { return page.repair.step.action != repair_action::leave; }

// The held write as the guard takes it, its old bytes those held.
planned_write as_planned(const held_write& w) {
  planned_write p{{w.page + w.field, w.old_bytes, w.size}, 0, {}, file_outcome::failed, w.size};
  std::memcpy(p.right, w.right, w.size);
  return p;
}

// The next writes of held pages from *next on and before `to`, batch_size
// at the most, into batch; *next moves past them.
std::size_t next_batch(const repair_hold& hold, std::size_t* next, std::size_t to) {
  std::size_t n = 0;
  for (; *next < to && n < batch_size; ++*next) {
    if (!writes_to(hold.pages[*next])) continue;
    batch_page[n] = *next;
    batch[n++] = as_planned(hold.pages[*next].write);
  }
  return n;
}

std::size_t first_write(const repair_hold& hold) {
  std::size_t k = 0;
  while (k < hold.pages.size() && !writes_to(hold.pages[k])) ++k;
  return k;
}

// The writes of held pages `from` to `to` recorded in the journal.
bool record_range(const repair_journal& journal, std::FILE* file, const repair_hold& hold, std::size_t from,
                  std::size_t to) {
  for (std::size_t n = 0; journal.record != nullptr && (n = next_batch(hold, &from, to)) > 0;)
    if (!journal.record(journal.context, file, batch, n)) return false;
  return true;
}

// A large file's writes are made in stages: each stage's records reach the
// disk before its writes, and the next stage's while they are made.
constexpr std::size_t fewest_stage_writes = 16384;
constexpr std::size_t most_stages = 8;

// Where the stage of `per_stage` writes that begins at held page `from`
// ends.
std::size_t stage_end(const repair_hold& hold, std::size_t from, std::size_t per_stage) {
  std::size_t writes = 0;
  while (from < hold.pages.size() && writes < per_stage) writes += writes_to(hold.pages[from++]) ? 1 : 0;
  return from;
}

// Where the writes stopped: at a held page (pages.size() for none), and why.
struct writes_stop {
  std::size_t page;
  file_outcome why;
};

// The held pages from `from` on and before `to` that take a write and lie,
// with those before them, within `again` from the first one's start: into
// batch_page.
std::size_t next_group(const repair_hold& hold, std::size_t from, std::size_t to, std::int64_t* start,
                       std::size_t* size) {
  std::size_t n = 0;
  for (std::size_t k = from; k < to && n < batch_size; ++k) {
    const held_write& w = hold.pages[k].write;
    if (!writes_to(hold.pages[k])) continue;
    if (n == 0) *start = w.page;
    const auto end = static_cast<std::size_t>(w.page + w.page_size - *start);
    if (end > sizeof again) break;
    *size = end;
    batch_page[n++] = k;
  }
  return n;
}

// The first `n` of the group read again at `start` into `again` (`got`
// bytes of it), as writes into those bytes: each page must be as the walk
// read it, as its checksum and the old bytes tell. Returns how many are.
std::size_t as_read_again(const repair_hold& hold, std::int64_t start, std::size_t got, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const held_write& w = hold.pages[batch_page[i]].write;
    const auto at = static_cast<std::size_t>(w.page - start);
    if (at + w.page_size > got) return i;
    const unsigned char* const page = again + at;
    if (page_checksum(page, w.page_size) != w.page_checksum || std::memcmp(page + w.field, w.old_bytes, w.size) != 0)
      return i;
    batch[i] = {{w.page, page, w.page_size}, w.field, {}, file_outcome::failed, w.size};
    std::memcpy(batch[i].right, w.right, w.size);
  }
  return n;
}

// The held writes from page `from` on and before `to`, through the mapping: the pages are
// read again, a group at a time, and compared with what the walk read, as
// their checksums tell; the guard then compares those bytes with the file
// once more around its writes (replace_in_order).
writes_stop write_again(file_guard* guard, repair_hold& hold, std::size_t from, std::size_t to) {
  for (;;) {
    std::int64_t start = 0;
    std::size_t size = 0;
    const std::size_t n = next_group(hold, from, to, &start, &size);
    if (n == 0) return {hold.pages.size(), file_outcome::done};
    bool failed = false;
    const std::size_t got = read_at(guard->file, start, again, size, &failed);
    const std::size_t same = as_read_again(hold, start, got, n);
    const std::size_t made = same == 0 ? 0 : replace_in_order(guard, {start, again, size}, batch, same);
    for (std::size_t i = 0; i < made; ++i) hold.pages[batch_page[i]].write.outcome = batch[i].outcome;
    if (made < same) return {batch_page[made], batch[made].outcome};
    if (same < n) return {batch_page[same], failed ? file_outcome::unreadable : file_outcome::changed};
    from = batch_page[n - 1] + 1;
  }
}

walk_end end_for(file_outcome why) { return why == file_outcome::unreadable ? walk_end::read_error : walk_end::in_use; }

// The writes of held pages `from` to `to` made: as they are where nobody
// else can write the file, else through the mapping after the pages are
// read again.
writes_stop write_range(file_guard* guard, repair_hold& hold, std::size_t from, std::size_t to) {
  while (guard->kind != guard_kind::mapped) {
    const std::size_t n = next_batch(hold, &from, to);
    if (n == 0) return {hold.pages.size(), file_outcome::done};
    const std::size_t made = replace_unheld(guard, batch, n);
    for (std::size_t i = 0; i < made; ++i) hold.pages[batch_page[i]].write.outcome = batch[i].outcome;
    if (made < n) {
      from = batch_page[made];  // the lease is lost: the rest through the mapping
      break;
    }
  }
  return write_again(guard, hold, from, to);
}

std::size_t writes_held(const repair_hold& hold) {
  std::size_t writes = 0;
  for (std::size_t k = 0; k < hold.pages.size(); ++k) writes += writes_to(hold.pages[k]) ? 1 : 0;
  return writes;
}

// A repair without a journal (a test's) records nothing.
bool begin_sync(const repair_journal& journal) {
  return journal.begin_sync == nullptr || journal.begin_sync(journal.context);
}
bool end_sync(const repair_journal& journal) {
  return journal.end_sync == nullptr || journal.end_sync(journal.context);
}
bool sync_now(const repair_journal& journal) { return journal.sync == nullptr || journal.sync(journal.context); }

// The held writes recorded in the journal and made in `file`, stage by
// stage. *end: how the writes end when they stop. *warn: the file lies
// where others may change it unseen.
writes_stop make_held_writes(std::FILE* file, repair_hold& hold, const repair_journal& journal, walk_end* end,
                             bool* warn) {
  const std::size_t size = hold.pages.size();
  const std::size_t per_stage = std::max(fewest_stage_writes, writes_held(hold) / most_stages + 1);
  const writes_stop no_journal{first_write(hold), file_outcome::failed};
  *end = walk_end::no_journal;
  std::size_t to = stage_end(hold, 0, per_stage);
  if (!record_range(journal, file, hold, 0, to) || !sync_now(journal)) return no_journal;
  file_guard guard{};
  guard.file = file;
  guard.times = hold.times;
  const let_go_at_end let_go(&guard);
  // The times tell whether anything was written since the walk began.
  const file_outcome taken = take_file(&guard, {0, nullptr, 0});
  *warn = guard.remote;
  *end = end_for(taken);
  if (taken != file_outcome::done) return {first_write(hold), taken};
  for (std::size_t from = 0;;) {
    const std::size_t next_to = stage_end(hold, to, per_stage);
    const bool next_begun = to < size && record_range(journal, file, hold, to, next_to) && begin_sync(journal);
    const writes_stop stop = write_range(&guard, hold, from, to);
    const bool next_synced = next_begun && end_sync(journal);
    *end = end_for(stop.why);
    if (stop.page < size || to == size) return stop;
    if (!next_synced) {
      *end = walk_end::no_journal;
      std::size_t k = to;
      while (k < size && !writes_to(hold.pages[k])) ++k;
      return {k, file_outcome::failed};
    }
    from = to;
    to = next_to;
  }
}

// The held lines, each page's repair line after the look's, gathered in a
// buffer and printed a buffer's worth at a time.
void print_held(std::FILE* out, const repair_hold& hold, walk_words words, bool dry_run, bool warn, walk_result* walk) {
  constexpr std::size_t most_line = longest_repair_line() + longest(remote_text) + most_wrong_page_line;
  constexpr std::size_t print_size = std::size_t{64} * 1024;
  static char lines[print_size + most_line];
  char* at = lines;
  const auto put_text = [&](std::uint64_t from, std::uint64_t to) {
    print_report(out, lines, static_cast<std::size_t>(at - lines));
    print_report(out, hold.text.data() + from, static_cast<std::size_t>(to - from));
    at = lines;
  };
  std::uint64_t from = 0;
  for (std::size_t k = 0; k < hold.pages.size(); ++k) {
    const held_page& page = hold.pages[k];
    const file_outcome outcome = writes_to(page) ? page.write.outcome : file_outcome::failed;
    count_repaired(walk, page.repair, outcome, dry_run);
    if (!dry_run && outcome == file_outcome::done) walk->wrote = true;
    if (out == nullptr) continue;
    if (page.repair.line_end > from) put_text(from, page.repair.line_end);
    from = page.repair.line_end;
    if (k == 0 && warn && !words.json) at = put_message(at, remote_text[words.lang], {});
    at = page.repair.look_held ? put_held_lines(at, page.repair, outcome, dry_run, words)
                               : put_repair_line(at, page.repair, outcome, dry_run, words);
    if (static_cast<std::size_t>(at - lines) >= print_size) put_text(from, from);
  }
  if (out != nullptr) put_text(from, hold.text.size());
}

// The writes stopped at `page`: said after the lines, as a walk says how
// it ends, and noted as a failed read is.
void tell_stop(std::FILE* out, walk_words words, const held_page& page, walk_end end, walk_result* walk) {
  const finding_place place{page.repair.page_number, static_cast<std::uint64_t>(page.write.page), 0};
  note_finding(&walk->found, finding::read_error, place);
  walk->end = end;
  if (out == nullptr) return;
  static char text[std::max(longest(page_begun) + longest(ending_message(walk_end::in_use, language::german)) + 256,
                            most_finding_json + 1)];
  char* at = text;
  if (words.json) {
    *at++ = ',';
    at = put_finding_json(at, finding::read_error, place, {});
  } else {
    at = put_message(at, page_begun[words.lang], {page.repair.page_number});
    at = put_message(at, ending_message(end, words.lang), {});
  }
  print_report(out, text, static_cast<std::size_t>(at - text));
}

// A repair's line of what became of a wrong page, at `at`.
// The same as members of the page's JSON object.
char* put_repair_json(char* at, const page_repair& repair, file_outcome outcome, bool dry_run) {
  if (repair.step.action == repair_action::leave)
    return put_message(at, repair_json_left, {left_because_names[static_cast<std::size_t>(repair.step.why) - 1]});
  if (!dry_run && outcome != file_outcome::done) return put_message(at, repair_json_left, {not_written_name});
  const char* const done = repair.step.action == repair_action::set_bit_back
                               ? (dry_run ? "would_set_bit_back" : "bit_set_back")
                           : dry_run ? "would_restamp"
                                     : "restamped";
  if (repair.cause == finding::header_text_bit) return put_message(at, repair_json_text_kept, {done, repair.before});
  return put_message(at, repair_json_done, {done});
}

}  // namespace

char* put_repair_line(char* at, const page_repair& repair, file_outcome outcome, bool dry_run, walk_words words) {
  if (words.json) return put_repair_json(at, repair, outcome, dry_run);
  const language lang = words.lang;
  if (repair.step.action == repair_action::leave)
    return put_message(at, left_lines[static_cast<std::size_t>(repair.step.why) - 1][lang], {repair.page_number});
  if (!dry_run && outcome != file_outcome::done) return put_message(at, write_failed[lang], {repair.page_number});
  const bool text_kept = repair.cause == finding::header_text_bit;
  const repair_lines& lines = repair.step.action == repair_action::set_bit_back ? set_back_lines
                              : text_kept                                       ? text_kept_lines
                                                                                : restamp_lines;
  const message& line = (dry_run ? lines.dry_run : lines.done)[lang];
  if (repair.step.action == repair_action::set_bit_back)
    return put_message(at, line, {repair.page_number, repair.byte, static_cast<std::uint64_t>(repair.bit)});
  return put_message(at, line, {repair.page_number, repair.computed, repair.byte, repair.before});
}

void count_repaired(walk_result* walk, const page_repair& repair, file_outcome outcome, bool dry_run) {
  const bool done = repair.step.action != repair_action::leave && (dry_run || outcome == file_outcome::done);
  if (!done) {
    ++walk->pages_left;
  } else if (repair.step.action == repair_action::set_bit_back) {
    ++walk->pages_set_back;
  } else {
    ++walk->pages_restamped;
  }
}

char* put_held_lines(char* at, const page_repair& repair, file_outcome outcome, bool dry_run, walk_words words) {
  const std::initializer_list<message_value> values = {
      repair.page_number, repair.stored, repair.computed, repair.value, static_cast<std::uint64_t>(repair.bit),
      repair.header,      repair.field};
  if (!words.json) {
    at = put_message(at, row_of(repair.cause).report[words.lang], values);
    return put_repair_line(at, repair, outcome, dry_run, words);
  }
  if (repair.comma) *at++ = ',';
  at = put_finding_json(at, repair.cause, {repair.page_number, repair.page_offset, 0}, values);
  // The repair's members before the object's closing brace.
  at = put_repair_line(at - 1, repair, outcome, dry_run, words);
  *at++ = '}';
  return at;
}

held_pages::~held_pages() { let_go_of_pages(this, false); }

void clear_hold(repair_hold* hold) {
  hold->gave_up = false;
  // What a large file took is not kept for the next.
  if (hold->text.capacity() > (std::size_t{1} << 20)) std::string().swap(hold->text);
  hold->text.clear();
  let_go_of_pages(&hold->pages, true);
  hold->times = {};
}

bool hold_text(repair_hold* hold, const char* text, std::size_t size) {
  if (!room_for(hold, size, 0)) return false;
  try {
    hold->text.append(text, size);
  } catch (const std::bad_alloc&) {
    give_up(hold);
    return false;
  }
  return true;
}

bool hold_page(repair_hold* hold, const held_page& page) {
  if (!room_for(hold, 0, 1)) return false;
  held_pages& pages = hold->pages;
  if (pages.count == pages.blocks.size() * held_pages::per_block) {
    void* const block = take_held_block();
    try {
      if (block != nullptr) pages.blocks.push_back(static_cast<held_page*>(block));
    } catch (const std::bad_alloc&) {
      give_back_held_block(block);
      give_up(hold);
      return false;
    }
    if (block == nullptr) {
      give_up(hold);
      return false;
    }
  }
  pages[pages.count++] = page;
  return true;
}

std::size_t settle_held(repair_hold* hold, const file_findings& found) {
  std::size_t writes = 0;
  for (std::size_t k = 0; k < hold->pages.size(); ++k) {
    held_page& page = hold->pages[k];
    repair_step& step = page.repair.step;
    if (step.action == repair_action::restamp && disproved_in(found, page.repair.cause))
      step = {repair_action::leave, left_because::disproved};
    writes += writes_to(page) ? 1 : 0;
  }
  return writes;
}

void finish_held_repairs(std::FILE* file, std::FILE* out, walk_words words, const repair_request& repair,
                         walk_result* walk) {
  repair_hold& hold = *repair.hold;
  bool warn = false;
  writes_stop stop{hold.pages.size(), file_outcome::done};
  walk_end end = walk_end::in_use;
  if (file != nullptr && !repair.dry_run && first_write(hold) < hold.pages.size())
    stop = make_held_writes(file, hold, repair.journal, &end, &warn);
  print_held(out, hold, words, repair.dry_run, warn, walk);
  // A journal that failed stops the run, which says so.
  if (stop.page < hold.pages.size() && end != walk_end::no_journal)
    tell_stop(out, words, hold.pages[stop.page], end, walk);
  clear_hold(&hold);
}
