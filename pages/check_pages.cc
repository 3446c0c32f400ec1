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

// The walk reads the file in large blocks (block_reader.h) and checks each
// page where it lies in the buffer: its checksum is computed and compared
// with the one it carries, and a line is made for it. A wrong one is mended
// before its line is made, or, when the walk only looks, named with the
// checksum it should carry.
//
// The lines are gathered in a text buffer and printed before each read, so
// that printing costs one call per block rather than one per page, and a
// reader at a terminal still sees each block's lines as soon as they are
// made.
//
// A walk that only looks names a wrong page with the checksum it should
// carry and what the page holds (header_page_hint, data_page_hint).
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

// What one walk holds: the pages read, the lines not yet printed, and where
// the wrong checksums ahead lie (for a guard that writes through a mapping).
struct walk_buffers {
  unsigned char pages[block_size + page_max_size];
  char text[text_size];
  std::int64_t wrong_ahead[most_pages];
};
walk_buffers buffers;

struct walk {
  block_reader pages;
  file_guard guard;
  std::FILE* out;
  walk_mode mode;
  char* line;  // where the next line goes in buffers.text
  std::uint32_t page_number;
  walk_end stop;                // why reading stopped before the end of the file (a failed read, another program)
  std::int64_t prepared_until;  // the file's offset up to which the writes ahead are prepared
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

// Hands the guard the checksums of the wrong pages ahead in the buffer, from
// the current one on, so that it can get ready for them together
// (prepare_writes). Once for each buffer's pages; only where it writes
// through a mapping.
void prepare_ahead(walk& w) {
  if (w.guard.kind != guard_kind::mapped || current_offset(w.pages) < w.prepared_until) return;
  std::size_t count = 0;
  std::size_t at = w.pages.begin;
  for (std::size_t size = 0; (size = size_in_hand(w.pages.buffer + at, w.pages.end - at)) != 0; at += size) {
    const unsigned char* const page = w.pages.buffer + at;
    if (load_le32(page + page_crc_offset) != page_checksum(page, size))
      buffers.wrong_ahead[count++] = w.pages.offset + static_cast<std::int64_t>(at + page_crc_offset);
  }
  prepare_writes(&w.guard, current_offset(w.pages), buffers.wrong_ahead, count);
  w.prepared_until = w.pages.offset + static_cast<std::int64_t>(at);
}

// Mends the current page, whose checksum `stored` should be `computed`.
// Nothing when the walk goes on, else how it ends.
std::optional<walk_end> mend_page(walk& w, std::size_t page_size, std::uint32_t stored, std::uint32_t computed) {
  if (w.guard.kind == guard_kind::none) {
    w.guard.file = w.pages.file;
    const file_outcome taken = take_file(&w.guard, unwalked(w));
    if (taken != file_outcome::done) return ending_for(taken);
    if (w.guard.remote) w.line = put(w.line, remote_text);
  }
  prepare_ahead(w);
  unsigned char right[4];
  store_le32(right, computed);
  const read_span page{current_offset(w.pages), current(w.pages), page_size};
  const file_outcome written = replace_four_bytes(&w.guard, page, page_crc_offset, right);
  if (written == file_outcome::changed || written == file_outcome::unreadable) return ending_for(written);
  w.result.wrote = w.result.wrote || written == file_outcome::done;
  w.line = put_page_number(w.line, w.page_number);
  if (written == file_outcome::done) {
    w.line = put(put_checksums(w.line, stored, corrected_between, computed), "\n");
  } else {
    w.line = put(put_checksums(w.line, stored, failed_between, computed), failed_after);
  }
  return std::nullopt;
}

// Checks the whole page of `page_size` bytes in hand, makes its line and
// mends it. Nothing when the walk goes on, else how it ends.
std::optional<walk_end> check_page(walk& w, std::size_t page_size) {
  const unsigned char* const page = current(w.pages);
  const std::uint32_t stored = load_le32(page + page_crc_offset);
  const std::uint32_t computed = page_checksum(page, page_size);
  ++w.result.pages_checked;
  if (stored == computed) {
    // A walk that only looks prints no line for a right page.
    if (w.mode == walk_mode::mend)
      w.line = put(put_hex8(put(put_page_number(w.line, w.page_number), stored_before), stored), right_after);
    return std::nullopt;
  }
  ++w.result.pages_wrong;
  if (w.mode == walk_mode::mend) return mend_page(w, page_size, stored, computed);
  // A page of stream headers alone has the granule position 0.
  const bool headers_only = std::all_of(page + 6, page + 14, [](unsigned char b) { return b == 0; });
  w.line = put_checksums(put_page_number(w.line, w.page_number), stored, should_be_between, computed);
  w.line = put(put(w.line, headers_only ? header_page_hint : data_page_hint), "\n");
  return std::nullopt;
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
         0,
         {}};
  const let_go_at_end let_go(&w.guard);
  for (;; ++w.page_number) {
    if (static_cast<std::size_t>(buffers.text + text_size - w.line) < most_per_page) print_lines(w);
    // Fewer than five bytes left are too few to be taken for a page: the
    // walk ends quietly, unless the file could not be read or was changed.
    if (!have(w, page_fixed_header_size) && in_hand(w.pages) < 5) return finish(w, w.stop, false);
    if (std::memcmp(current(w.pages), "OggS", 4) != 0) return finish(w, walk_end::not_a_page, true);
    const std::size_t page_size = whole_page(w);
    if (page_size == 0) return finish(w, w.stop != walk_end::end_of_file ? w.stop : walk_end::partial_page, true);
    if (const std::optional<walk_end> end = check_page(w, page_size)) return finish(w, *end, true);
    w.pages.begin += page_size;
  }
}
