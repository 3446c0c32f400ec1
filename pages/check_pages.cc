// SPDX-License-Identifier: MIT
#include "check_pages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "block_reader.h"
#include "file_guard.h"
#include "page_view.h"
#include "report.h"
#include "walk_text.h"

// The walk reads the file in large blocks (block_reader.h) and takes the
// pages in hand a buffer's worth at a time, in three steps:
//
// - check: each whole page's checksum is computed and compared with the one
//   it carries;
// - mend: the wrong ones get the right checksum, all in one go
//   (file_guard.h), which lets the guard compare them with the file
//   together;
// - report: a line for each page, in order, up to the page where the walk
//   ends, if it does. A walk that only looks has no mend step, and names a
//   wrong page with the checksum it should carry and what the page holds
//   (header_page_hint, data_page_hint).
//
// The lines are gathered in a text buffer and printed before each read, so
// that printing costs one call per block rather than one per page, and a
// reader at a terminal still sees each block's lines as soon as they are
// made.
//
// Before its first correction the walk takes the file (file_guard.h), so that
// no other program changes it under the walk unseen. Whatever the walk read
// before that is compared with the file once more; when another program has
// changed the file, the walk writes nothing more and ends.
//
// The buffers are the program's own, not taken from the heap: a walk never
// fails for want of memory once the program runs, so no report of files
// already mended is lost to it.

namespace {

constexpr std::size_t block_size = std::size_t{256} * 1024;
constexpr std::size_t text_size = std::size_t{64} * 1024;

constexpr std::size_t length(const char* text) { return std::char_traits<char>::length(text); }

// The most text one page adds: the warning before a file's first
// correction, "... Page N: ", and its line or what ends the walk there.
constexpr std::size_t longest_ending() {
  std::size_t longest = 0;
  for (const walk_end end : {walk_end::not_a_page, walk_end::partial_page, walk_end::read_error, walk_end::in_use})
    longest = std::max(longest, length(ending_text(end)));
  return longest;
}
constexpr std::size_t page_number_size = length(page_before_number) + 10 + length(page_after_number);
constexpr std::size_t failed_line_size = length(stored_before) + 8 + length(failed_between) + 8 + length(failed_after);
constexpr std::size_t look_line_size = length(stored_before) + 8 + length(should_be_between) + 8 +
                                       std::max(length(header_page_hint), length(data_page_hint)) + 1;
constexpr std::size_t most_per_page =
    length(remote_text) + page_number_size + std::max({failed_line_size, look_line_size, longest_ending()});
static_assert(most_per_page < text_size / 2, "the text buffer holds a page's lines many times over");

// As many pages as the buffer of pages can hold.
constexpr std::size_t most_pages = (block_size + page_max_size) / page_fixed_header_size;

// A whole page in hand, checked.
struct checked_page {
  std::uint32_t size;
  std::uint32_t stored;    // the checksum it carries
  std::uint32_t computed;  // the one it should carry
};

// What one walk holds: the pages read, the lines not yet printed, and the
// pages in hand checked, with the writes they need.
struct walk_buffers {
  unsigned char pages[block_size + page_max_size];
  char text[text_size];
  checked_page checked[most_pages];
  planned_write writes[most_pages];
};
walk_buffers buffers;

struct walk {
  block_reader pages;
  file_guard guard;
  std::FILE* out;
  walk_mode mode;
  char* line;  // where the next line goes in buffers.text
  std::uint32_t page_number;
  walk_end stop;  // why reading stopped before the end of the file (a failed read, another program)
  walk_result result;
};

// Lets go of the file however the walk ends.
struct let_go_at_end {
  explicit let_go_at_end(file_guard* taken) : guard(taken) {}
  let_go_at_end(const let_go_at_end&) = delete;
  let_go_at_end& operator=(const let_go_at_end&) = delete;
  ~let_go_at_end() { let_go_of_file(guard); }
  file_guard* guard;
};

void print_lines(walk& w) {
  print_report(w.out, buffers.text, static_cast<std::size_t>(w.line - buffers.text));
  w.line = buffers.text;
}

// What the walk has read and not yet walked, from the current page on.
read_span unwalked(const walk& w) { return {current_offset(w.pages), current(w.pages), in_hand(w.pages)}; }

// How the walk ends when the guard finds the file other than it was read.
walk_end ending_for(file_outcome outcome) {
  return outcome == file_outcome::changed ? walk_end::in_use : walk_end::read_error;
}

// True once `need` bytes from the current page on are in hand; false when
// the file ends, fails or is changed before that.
bool have(walk& w, std::size_t need) {
  block_reader& r = w.pages;
  while (in_hand(r) < need && !r.at_end) {
    print_lines(w);  // before a read that may wait
    if (w.guard.kind != guard_kind::none) {
      const file_outcome kept = keep_file(&w.guard, unwalked(w));
      if (kept != file_outcome::done) {
        w.stop = ending_for(kept);
        r.at_end = true;
        break;
      }
    }
    read_block(&r);
    if (r.failed) w.stop = walk_end::read_error;
  }
  return in_hand(r) >= need;
}

// The size of the page that begins in hand, once it is whole; 0 when the
// file ends (or fails) inside it.
std::size_t whole_page(walk& w) {
  if (!have(w, page_fixed_header_size)) return 0;
  const std::size_t header_size = page_fixed_header_size + current(w.pages)[page_segment_count_offset];
  if (!have(w, header_size)) return 0;
  const unsigned char* const lacing = current(w.pages) + page_fixed_header_size;
  std::size_t page_size = header_size;
  for (std::size_t i = 0; i < header_size - page_fixed_header_size; ++i) page_size += lacing[i];
  return have(w, page_size) ? page_size : 0;
}

// The walk ends: with `end` after the page's number when the page has begun
// (five bytes of it are in hand), else alone.
walk_result finish(walk& w, walk_end end, bool page_begun) {
  if (end != walk_end::end_of_file) {
    if (page_begun) w.line = put_page_number(w.line, w.page_number);
    w.line = put(w.line, ending_text(end));
  }
  print_lines(w);
  w.result.end = end;
  w.result.bytes_read = static_cast<std::uint64_t>(w.pages.offset) + w.pages.end;
  return w.result;
}

char* put_checksums(char* at, std::uint32_t stored, const char* between, std::uint32_t computed) {
  return put_hex8(put(put_hex8(put(at, stored_before), stored), between), computed);
}

// The size of the whole page at `page`, of which `available` bytes are in
// hand; 0 when it is not whole or not a page.
std::size_t size_in_hand(const unsigned char* page, std::size_t available) {
  if (available < page_fixed_header_size || std::memcmp(page, "OggS", 4) != 0) return 0;
  const std::size_t header_size = page_fixed_header_size + page[page_segment_count_offset];
  if (available < header_size) return 0;
  std::size_t page_size = header_size;
  for (std::size_t i = page_fixed_header_size; i < header_size; ++i) page_size += page[i];
  return available >= page_size ? page_size : 0;
}

// Checks the current page, whole and `first_size` bytes long, and those
// after it that are whole in hand, `most` at the most. Returns how many.
std::size_t check_in_hand(const walk& w, std::size_t first_size, std::size_t most) {
  const block_reader& r = w.pages;
  std::size_t count = 0;
  std::size_t at = r.begin;
  std::size_t size = first_size;
  do {
    const unsigned char* const page = r.buffer + at;
    buffers.checked[count++] = {static_cast<std::uint32_t>(size), load_le32(page + page_crc_offset),
                                page_checksum(page, size)};
    at += size;
  } while (count < most && (size = size_in_hand(r.buffer + at, r.end - at)) != 0);
  return count;
}

bool is_wrong(const checked_page& page) { return page.stored != page.computed; }

// A page of stream headers alone has the granule position 0.
bool holds_headers_only(const unsigned char* page) {
  return std::all_of(page + page_granule_offset, page + page_granule_offset + 8,
                     [](unsigned char b) { return b == 0; });
}

// How far the mend step got: the pages its lines cover, and how the walk
// ends after them, if it does (at the page after them).
struct mended {
  std::size_t pages;
  std::optional<walk_end> end;
  bool warn;  // the file lies where others may change it unseen: said before the first correction's line
};

// Gives the wrong pages among the `count` checked their right checksums.
mended mend_checked(walk& w, std::size_t count) {
  const block_reader& r = w.pages;
  std::size_t writes = 0;
  std::size_t at = r.begin;
  for (std::size_t i = 0; i < count; at += buffers.checked[i++].size) {
    const checked_page& page = buffers.checked[i];
    if (!is_wrong(page)) continue;
    planned_write& write = buffers.writes[writes++];
    write = {{r.offset + static_cast<std::int64_t>(at), r.buffer + at, page.size},
             page_crc_offset,
             {},
             file_outcome::failed};
    store_le32(write.right, page.computed);
  }
  if (writes == 0) return {count, std::nullopt, false};
  // The index among the pages of write `k`.
  const auto page_of = [&](std::size_t k) {
    std::size_t i = 0;
    for (std::size_t seen = 0;; ++i) {
      if (is_wrong(buffers.checked[i]) && seen++ == k) return i;
    }
  };
  bool warn = false;
  if (w.guard.kind == guard_kind::none) {
    w.guard.file = r.file;
    const read_span from_first_wrong{buffers.writes[0].span.offset, buffers.writes[0].span.bytes,
                                     static_cast<std::size_t>(r.end - (buffers.writes[0].span.bytes - r.buffer))};
    const file_outcome taken = take_file(&w.guard, from_first_wrong);
    if (taken != file_outcome::done) return {page_of(0), ending_for(taken), false};
    warn = w.guard.remote;
  }
  const std::size_t made = replace_in_order(&w.guard, buffers.writes, writes);
  for (std::size_t k = 0; k < made; ++k)
    w.result.wrote = w.result.wrote || buffers.writes[k].outcome == file_outcome::done;
  if (made < writes) return {page_of(made), ending_for(buffers.writes[made].outcome), warn};
  return {count, std::nullopt, warn};
}

// Makes the lines of the pages checked that the mend step covers, and counts
// them; in a walk that ends after them, the page after them is counted too.
void report_checked(walk& w, const mended& done) {
  std::size_t write = 0;
  const unsigned char* bytes = current(w.pages);
  for (std::size_t i = 0; i < done.pages; bytes += buffers.checked[i++].size, ++w.page_number) {
    const checked_page& page = buffers.checked[i];
    ++w.result.pages_checked;
    if (!is_wrong(page)) {
      // A walk that only looks prints no line for a right page.
      if (w.mode == walk_mode::mend)
        w.line = put(put_hex8(put(put_page_number(w.line, w.page_number), stored_before), page.stored), right_after);
      continue;
    }
    ++w.result.pages_wrong;
    if (w.mode == walk_mode::look) {
      w.line = put_checksums(put_page_number(w.line, w.page_number), page.stored, should_be_between, page.computed);
      w.line = put(put(w.line, holds_headers_only(bytes) ? header_page_hint : data_page_hint), "\n");
      continue;
    }
    if (write == 0 && done.warn) w.line = put(w.line, remote_text);
    const file_outcome outcome = buffers.writes[write++].outcome;
    w.line = put_page_number(w.line, w.page_number);
    if (outcome == file_outcome::done) {
      w.line = put(put_checksums(w.line, page.stored, corrected_between, page.computed), "\n");
    } else {
      w.line = put(put_checksums(w.line, page.stored, failed_between, page.computed), failed_after);
    }
  }
  if (done.end) {
    // The page where the walk ends was checked, and found wrong.
    ++w.result.pages_checked;
    ++w.result.pages_wrong;
    if (write == 0 && done.warn) w.line = put(w.line, remote_text);
  }
}

}  // namespace

bool check_pages(std::FILE* file, std::FILE* out) { return walk_pages(file, out, walk_mode::mend).wrote; }

walk_result walk_pages(std::FILE* file, std::FILE* out, walk_mode mode) {
  walk w{{file, buffers.pages, sizeof buffers.pages, block_size, 0, 0, 0, false, false},
         {},
         out,
         mode,
         buffers.text,
         1,
         walk_end::end_of_file,
         {}};
  const let_go_at_end let_go(&w.guard);
  for (;;) {
    if (static_cast<std::size_t>(buffers.text + text_size - w.line) < most_per_page) print_lines(w);
    // Fewer than five bytes left are too few to be taken for a page: the
    // walk ends quietly, unless the file could not be read or was changed.
    if (!have(w, page_fixed_header_size) && in_hand(w.pages) < 5) return finish(w, w.stop, false);
    if (std::memcmp(current(w.pages), "OggS", 4) != 0) return finish(w, walk_end::not_a_page, true);
    const std::size_t first_size = whole_page(w);
    if (first_size == 0) return finish(w, w.stop != walk_end::end_of_file ? w.stop : walk_end::partial_page, true);
    // As many pages as the lines not yet printed leave room for: the lines
    // of a buffer's pages are made without a print in between.
    const std::size_t room = static_cast<std::size_t>(buffers.text + text_size - w.line) / most_per_page;
    const std::size_t count = check_in_hand(w, first_size, std::min(room, most_pages));
    // Writes go after the lines before them are printed: a walk that waits
    // on its reader does so before it writes, and the writes' comparisons
    // see what another program did meanwhile.
    const bool any_wrong = std::any_of(buffers.checked, buffers.checked + count, is_wrong);
    if (w.mode == walk_mode::mend && any_wrong) print_lines(w);
    const mended done = w.mode == walk_mode::mend ? mend_checked(w, count) : mended{count, std::nullopt, false};
    report_checked(w, done);
    if (done.end) return finish(w, *done.end, true);
    for (std::size_t i = 0; i < count; ++i) w.pages.begin += buffers.checked[i].size;
  }
}
