// SPDX-License-Identifier: MIT
#include "check_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "bit_confirm.h"
#include "block_reader.h"
#include "end_request.h"
#include "file_guard.h"
#include "finding_json.h"
#include "header_words.h"
#include "page_view.h"
#include "repair_hold.h"
#include "repair_plan.h"
#include "report.h"
#include "stream_headers.h"
#include "streams.h"
#include "walk_text.h"
#include "wrong_page.h"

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
//   wrong page with the checksum it should carry and why it is wrong, as far
//   as the checksum tells (wrong_page.h); it also notes which streams have
//   had their last page, and passes over an ID3 tag before the first page.
//
// The lines are gathered in a text buffer and printed before each read, so
// that printing costs one call per block rather than one per page, and a
// reader at a terminal still sees each block's lines as soon as they are
// made. There, with a line printed for every correction made, a signal
// that ends the program takes effect (end_request.h).
//
// Before its first correction the walk takes the file (file_guard.h), so that
// no other program changes it under the walk unseen. Whatever the walk holds
// is compared with the file once more, and the file's times tell of the
// pages before; when another program has changed the file, the walk writes
// nothing more and ends. A correction made goes into the buffer too, which
// so holds the file as it now is.
//
// The buffers are the program's own, not taken from the heap: a walk never
// fails for want of memory once the program runs, so no report of files
// already mended is lost to it.

namespace {

constexpr std::size_t block_size = std::size_t{256} * 1024;
constexpr std::size_t text_size = std::size_t{64} * 1024;

constexpr std::size_t longest_ending() {
  std::size_t most = 0;
  for (const walk_end end : {walk_end::not_a_page, walk_end::partial_page, walk_end::read_error, walk_end::in_use})
    for (const char* text : ending_texts(end)) most = std::max(most, message_detail::length(text));
  return most;
}
// The line of a finding beyond the pages' own, as at the end of a walk, or
// its JSON object after a comma.
constexpr std::size_t most_per_finding = std::max(longest_report(finding::id3_before), most_finding_json + 1);
// The most text one page adds: the warning before a file's first
// correction, the page's line or what ends the walk there, and the line of
// a finding the page shows.
constexpr std::size_t most_per_page = longest(remote_text) +
                                      std::max({longest(page_right), longest(page_corrected), longest(page_failed),
                                                longest_report(finding::checksum_bit, finding::unexplained),
                                                most_finding_json + 1, longest(page_begun) + longest_ending()}) +
                                      most_per_finding;
static_assert(most_per_finding < text_size / 2);
static_assert(most_per_page < text_size / 2, "the text buffer holds a page's lines many times over");
// A repair's lines of a page go in after the look's, once the writes are
// made: all the lines of the pages checked together stay in the buffer
// until then, so a page's share of it holds every finding it can tell (its
// headers, pages missing, a variant, a serial number, a cut) and that line.
constexpr std::size_t most_per_repaired_page = most_per_page + 4 * most_per_finding + longest_repair_line();
static_assert(most_per_repaired_page < text_size / 8);
// The most pages a repair checks together: as many as the text buffer has
// room for.
constexpr std::size_t most_repairs = text_size / most_per_repaired_page + 1;
constexpr std::size_t repair_text_size = most_repairs * (longest_repair_line() + longest(remote_text));

// The buffer of pages: a block, behind what the walk may need in hand
// before it reads one, a page and a largest page after it (the walk tells
// whether a page begins inside a wrong one once both are in hand).
constexpr std::size_t pages_size = block_size + 2 * std::size_t{page_max_size};
// As many pages as it can hold.
constexpr std::size_t most_pages = pages_size / page_fixed_header_size;

// A whole page in hand, checked.
struct checked_page {
  std::uint32_t size;
  std::uint32_t stored;    // the checksum it carries
  std::uint32_t computed;  // the one it should carry
  // A look: a whole page with a right checksum begins inside it, `size`
  // bytes from its start; it is cut there.
  bool cut;
};

// What one walk holds: the pages read, the lines not yet printed, and the
// pages in hand checked, with the writes they need.
struct walk_buffers {
  unsigned char pages[pages_size];
  unsigned char pages_ahead[pages_size];  // a look: the next block, read beside it
  char text[text_size];
  checked_page checked[most_pages];
  planned_write writes[most_pages];
  std::size_t page_of_write[most_pages];  // each write's page among those checked
  // A look: the wrong pages whose serial number, changed alone, explains
  // their checksum as it explains that of the other pages of the stream; and
  // the pages that break that pattern after pages were called so.
  bool serial_confirmed[most_pages];
  bool serial_disproved[most_pages];
  // A look: the streams whose headers it follows, and one as it was before
  // a wrong page of it.
  header_streams headers;
  stream_headers headers_before;
  // A repair: for each wrong page among those checked, what is done to it,
  // and its lines, made once the writes are.
  page_repair repairs[most_repairs];
  char repair_text[repair_text_size];
};
walk_buffers buffers;
static_assert(sizeof buffers.pages <= most_held, "the guard compares all the walk holds");

struct walk {
  block_reader pages;
  file_guard guard;
  std::FILE* out;
  walk_mode mode;
  walk_words words;
  std::uint64_t told;  // a look in JSON: the findings told so far
  char* line;          // where the next line goes in buffers.text
  std::uint32_t page_number;
  walk_end stop;  // why reading stopped before the end of the file (a failed read, another program)
  walk_result result;
  open_streams streams;    // a look: those without their last page so far
  serial_guesses guesses;  // a look: what each stream's serial number was, were it changed
  // A look: the wrong checksum variants the next page may carry, as every
  // page before it did; any on the first page.
  page_context::variants variants_tried;
  finding variant;
  const repair_request* repair;  // a repair's: how it is asked for
  repair_hold* hold;             // a repair that holds its writes and lines to the file's end
  std::size_t repairs;           // a repair: the wrong pages among those checked
  std::size_t writes;            // and the writes they take
};

const walk_result* under_way = nullptr;  // the result of the walk under way

// Shows the walk's result (walk_under_way) while the walk lasts.
struct shown_under_way {
  explicit shown_under_way(const walk_result* result) { under_way = result; }
  shown_under_way(const shown_under_way&) = delete;
  shown_under_way& operator=(const shown_under_way&) = delete;
  ~shown_under_way() { under_way = nullptr; }
};

void print_lines(walk& w) {
  const auto size = static_cast<std::size_t>(w.line - buffers.text);
  if (w.hold != nullptr) {
    if (w.out != nullptr && !w.hold->gave_up) hold_text(w.hold, buffers.text, size);
  } else if (w.out != nullptr) {
    print_report(w.out, buffers.text, size);
  }
  w.line = buffers.text;
}

// Every byte the walk holds, from the start of the buffer: what it relies on
// beside the pages before.
read_span held(const walk& w) { return {w.pages.offset, w.pages.buffer, w.pages.end}; }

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
    // Every correction made has its line printed: a signal that ends the
    // program may take effect here.
    end_if_asked();
    if (w.guard.kind != guard_kind::none) {
      const file_outcome kept = keep_file(&w.guard, held(w));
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

// How many bytes the page at `page` takes, as far as the `available` bytes
// of it in hand tell: its whole size once they hold its segment table, else
// how many it takes to tell more (its fixed header, then its segment table).
std::size_t page_extent(const unsigned char* page, std::size_t available) {
  if (available < page_fixed_header_size) return page_fixed_header_size;
  const std::size_t header_size = page_fixed_header_size + page[page_segment_count_offset];
  if (available < header_size) return header_size;
  std::size_t page_size = header_size;
  for (std::size_t i = page_fixed_header_size; i < header_size; ++i) page_size += page[i];
  return page_size;
}

// The size of the page that begins in hand, once it is whole; 0 when the
// file ends (or fails) inside it.
std::size_t whole_page(walk& w) {
  for (std::size_t need = page_fixed_header_size; have(w, need);) {
    const std::size_t size = page_extent(current(w.pages), in_hand(w.pages));
    if (size <= in_hand(w.pages)) return size;
    need = size;
  }
  return 0;
}

// Makes sure the text buffer has room for `size` bytes more.
void make_room(walk& w, std::size_t size) {
  if (static_cast<std::size_t>(buffers.text + text_size - w.line) < size) print_lines(w);
}

// A finding's JSON object, after a comma but the first.
void put_json(walk& w, finding kind, const finding_place& place, std::initializer_list<message_value> values) {
  if (w.told++ > 0) *w.line++ = ',';
  w.line = put_finding_json(w.line, kind, place, values);
}

// A look notes a finding at `place`, and says it when it has a line of its
// own, or as JSON: `values` are those of its line.
void tell(walk& w, finding kind, const finding_place& place, std::initializer_list<message_value> values) {
  note_finding(&w.result.found, kind, place);
  make_room(w, most_per_finding);
  if (w.words.json) {
    put_json(w, kind, place, values);
    return;
  }
  const message& line = row_of(kind).report[w.words.lang];
  if (line.text == nullptr) return;
  w.line = put_message(w.line, line, values);
}

// A look that reached the end of the file after whole pages: a line for each
// stream whose last page never came. It is cut when its last packet goes on
// past the file; else only its end is not marked.
void tell_streams_cut(walk& w) {
  const finding_place end_of_file{w.page_number, static_cast<std::uint64_t>(current_offset(w.pages)), 0};
  for (std::size_t i = 0; i < w.streams.count; ++i) {
    const open_stream& stream = w.streams.stream[i];
    finding_place place = end_of_file;
    place.value = stream.serial;
    // FLAC tells its samples: a last page short of them is cut too.
    const bool short_of_samples =
        stream.total_samples != 0 && stream.granule != ~std::uint64_t{0} && stream.granule < stream.total_samples;
    tell(w, stream.packet_open || short_of_samples ? finding::stream_cut : finding::stream_unmarked, place,
         {place.value});
  }
}

// What a look finds in how its walk ends, after `checked` whole pages.
finding ending_finding(walk_end end, std::uint64_t checked) {
  switch (end) {
    case walk_end::end_of_file:
      return finding::no_page;
    case walk_end::not_a_page:
      return checked == 0 ? finding::not_ogg : finding::not_a_page;
    case walk_end::partial_page:
      return finding::partial_page;
    case walk_end::read_error:
    case walk_end::in_use:
    case walk_end::no_journal:
      break;
  }
  return finding::read_error;
}

// The walk ends: with `end` after the page's number when the page has begun
// (five bytes of it are in hand), else alone.
walk_result finish(walk& w, walk_end end, bool page_begun) {
  if (end != walk_end::end_of_file && !w.words.json) {
    if (page_begun) w.line = put_message(w.line, ::page_begun[w.words.lang], {w.page_number});
    w.line = put_message(w.line, ending_message(end, w.words.lang), {});
  }
  if (w.mode != walk_mode::mend) {
    if (end == walk_end::end_of_file) tell_streams_cut(w);
    if (end != walk_end::end_of_file || w.result.pages_checked == 0)
      tell(w, ending_finding(end, w.result.pages_checked),
           {w.page_number, static_cast<std::uint64_t>(current_offset(w.pages)), 0}, {});
  }
  print_lines(w);
  w.result.end = end;
  w.result.bytes_read = static_cast<std::uint64_t>(w.pages.offset) + w.pages.end;
  return w.result;
}

// The size of the whole page at `page`, of which `available` bytes are in
// hand; 0 when it is not whole or not a page.
std::size_t size_in_hand(const unsigned char* page, std::size_t available) {
  if (available < page_fixed_header_size || std::memcmp(page, "OggS", 4) != 0) return 0;
  const std::size_t size = page_extent(page, available);
  return size <= available ? size : 0;
}

// The first capture pattern "OggS" that begins from `from` on and before
// `last`, its four bytes within what ends at `end`; or `last`.
const unsigned char* find_capture(const unsigned char* from, const unsigned char* last, const unsigned char* end) {
  const unsigned char* const stop = std::min(last, end - 3);
  while (from < stop) {
    const auto* const o =
        static_cast<const unsigned char*>(std::memchr(from, 'O', static_cast<std::size_t>(stop - from)));
    if (o == nullptr) break;
    if (std::memcmp(o, "OggS", 4) == 0) return o;
    from = o + 1;
  }
  return last;
}
const unsigned char* find_capture(const unsigned char* from, const unsigned char* end) {
  return find_capture(from, end, end);
}

bool right_in_hand(const unsigned char* page, std::size_t size) {
  return page_checksum(page, size) == load_le32(page + page_crc_offset);
}

// Where a whole page with a right checksum begins inside the wrong page of
// `size` bytes at `page`, of which `available` bytes are in hand: its
// offset in the page, 0 for none, or `size` when a page may begin there
// that is not whole in hand yet (`complete`: the file holds no more).
std::size_t page_inside(const unsigned char* page, std::size_t size, std::size_t available, bool complete) {
  // A pattern may begin in the page's last bytes and go on past it.
  if (!complete && available < size + 3) return size;
  const unsigned char* const last = page + size;
  const unsigned char* const end = page + available;
  for (const unsigned char* c = find_capture(page + 1, last, end); c != last; c = find_capture(c + 1, last, end)) {
    const auto left = static_cast<std::size_t>(page + available - c);
    const std::size_t inner = size_in_hand(c, left);
    if (inner != 0 && right_in_hand(c, inner)) return static_cast<std::size_t>(c - page);
    if (inner == 0 && !complete && page_extent(c, left) > left) return size;
  }
  return 0;
}

// Checks the current page, whole and `first_size` bytes long, and those
// after it that are whole in hand, `most` at the most. Returns how many;
// ends them at a page that another page begins inside (cut, not wrong), and
// returns 0 when it cannot tell that of the first page before more is read.
std::size_t check_in_hand(const walk& w, std::size_t first_size, std::size_t most) {
  const block_reader& r = w.pages;
  std::size_t count = 0;
  std::size_t at = r.begin;
  std::size_t size = first_size;
  do {
    const unsigned char* const page = r.buffer + at;
    checked_page& checked = buffers.checked[count];
    checked = {static_cast<std::uint32_t>(size), load_le32(page + page_crc_offset), page_checksum(page, size), false};
    // A wrong page followed by a page start is taken for whole: a page cut
    // by another leaves its end among the other's bytes.
    const std::size_t after = at + size;
    const bool after_known = after + 4 <= r.end || r.at_end;
    const bool page_after =
        (after + 4 <= r.end && std::memcmp(r.buffer + after, "OggS", 4) == 0) || (after == r.end && r.at_end);
    if (checked.stored != checked.computed && !page_after) {
      const std::size_t inside = page_inside(page, size, r.end - at, r.at_end);
      // To be told once more is in hand: a page that may begin inside, or
      // one that does while what follows the page is not yet known.
      if (inside == size || (inside != 0 && !after_known)) return count;
      if (inside != 0) {
        checked.size = static_cast<std::uint32_t>(inside);
        checked.cut = true;
        return count + 1;
      }
    }
    ++count;
    at += size;
  } while (count < most && (size = size_in_hand(r.buffer + at, r.end - at)) != 0);
  return count;
}

// A page cut by one that begins inside it is cut, not wrong.
bool is_wrong(const checked_page& page) { return page.stored != page.computed && !page.cut; }

// How far the mend step got: the pages its lines cover, and how the walk
// ends after them, if it does (at the page after them).
struct mended {
  std::size_t pages;
  std::optional<walk_end> end;
  bool warn;  // the file lies where others may change it unseen: said before the first correction's line
};

// The first `count` of buffers.writes made through the guard, which takes
// the file first when the walk has not yet; the bytes written go into the
// walk's buffer too. How many were made before the writes stopped, and
// why they did; `warn`: the file was taken just now, where others may
// change it unseen.
struct writes_made {
  std::size_t made;
  std::optional<walk_end> end;
  bool warn;
};
writes_made make_writes(walk& w, std::size_t count) {
  bool warn = false;
  if (w.guard.kind == guard_kind::none) {
    const file_outcome taken = take_file(&w.guard, held(w));
    if (taken != file_outcome::done) return {0, ending_for(taken), false};
    warn = w.guard.remote;
  }
  const std::size_t made = replace_in_order(&w.guard, held(w), buffers.writes, count);
  for (std::size_t k = 0; k < made; ++k) {
    const planned_write& write = buffers.writes[k];
    if (write.outcome != file_outcome::done) continue;
    w.result.wrote = true;
    std::memcpy(w.pages.buffer + (write.span.offset - w.pages.offset) + write.field, write.right, write.size);
  }
  if (made < count) return {made, ending_for(buffers.writes[made].outcome), warn};
  return {made, std::nullopt, warn};
}

// Gives the wrong pages among the `count` checked their right checksums.
mended mend_checked(walk& w, std::size_t count) {
  const block_reader& r = w.pages;
  std::size_t writes = 0;
  std::size_t at = r.begin;
  for (std::size_t i = 0; i < count; at += buffers.checked[i++].size) {
    const checked_page& page = buffers.checked[i];
    if (!is_wrong(page)) continue;
    buffers.page_of_write[writes] = i;
    planned_write& write = buffers.writes[writes++];
    write = {{r.offset + static_cast<std::int64_t>(at), r.buffer + at, page.size},
             page_crc_offset,
             {},
             file_outcome::failed};
    store_le32(write.right, page.computed);
  }
  if (writes == 0) return {count, std::nullopt, false};
  const writes_made done = make_writes(w, writes);
  if (done.end) return {buffers.page_of_write[done.made], done.end, done.warn};
  return {count, std::nullopt, done.warn};
}

// For a look: which wrong pages among the `count` checked have a serial
// number that, changed alone, explains their checksum as it does that of
// another wrong page of their stream. That page may come before or after;
// an earlier one whose line is printed already keeps it.
void confirm_serials(walk& w, std::size_t count) {
  const unsigned char* bytes = current(w.pages);
  // A guess broken stays so until its stream begins anew: while none
  // stands, only a stream's first page has anything to match.
  bool standing = any_guess_stands(w.guesses);
  for (std::size_t i = 0; i < count; bytes += buffers.checked[i++].size) {
    const checked_page& page = buffers.checked[i];
    buffers.serial_confirmed[i] = false;
    buffers.serial_disproved[i] = false;
    const bool wrong = is_wrong(page);
    if (!wrong && w.guesses.count == 0) continue;
    const bool first = (bytes[page_flags_offset] & first_page_flag) != 0;
    if (!first && !standing) continue;
    standing = true;
    const std::uint32_t serial = load_le32(bytes + page_serial_offset);
    const std::uint32_t before = wrong && serial_before_wanted(w.guesses, serial, first)
                                     ? serial_before(bytes, page.size, page.stored, page.computed)
                                     : 0;
    const serial_match match = match_serial_guess(&w.guesses, serial, first, wrong, before, i);
    buffers.serial_disproved[i] = match.disproves;
    if (match.confirms == no_match) continue;
    buffers.serial_confirmed[i] = true;
    if (match.confirms != serial_guesses::not_in_hand) buffers.serial_confirmed[match.confirms] = true;
  }
  pages_left_hand(&w.guesses);
}

// What the look knows of the stream of the wrong page at `bytes`.
page_context context_of(const walk& w, const unsigned char* bytes, bool serial_confirmed) {
  const open_stream* const stream = open_stream_of(w.streams, load_le32(bytes + page_serial_offset));
  return {serial_confirmed, stream != nullptr, stream != nullptr ? stream->next_sequence : 0, w.variants_tried,
          w.variant};
}

// A look follows the wrong checksum variant of the file's pages: the one
// the first page carries, as long as every page after it carries it too. A
// page that does not takes back what the pages before were called.
void follow_variant(walk& w, bool wrong, finding cause, const finding_place& place) {
  using variants = page_context::variants;
  if (w.variants_tried == variants::none) return;
  const bool carries = wrong && is_variant(cause);
  if (w.variants_tried == variants::any) {
    w.variants_tried = carries ? variants::one : variants::none;
    w.variant = cause;
    return;
  }
  if (carries) return;  // the one tried
  w.variants_tried = variants::none;
  tell(w, finding::variant_disproved, place, {place.page});
}

// A look notes the page at `bytes` with its stream, and tells the pages
// missing before it. A page renumbered, whose old sequence number the
// checksum proves, is judged by that number: pages moved up by one miss
// none, and a page cut out of pages then renumbered is missing.
// What a stream's first page tells of it: whether its codec is known, and
// FLAC's total samples.
struct stream_begun {
  codec what;
  std::uint64_t total_samples;
};

// A page cut by another has lost its end: its last packet is not whole.
void tell_missing_pages(walk& w, const unsigned char* bytes, const wrong_page& why, bool cut, const stream_begun& begun,
                        const finding_place& at) {
  const std::uint32_t serial = load_le32(bytes + page_serial_offset);
  const std::uint32_t sequence =
      why.cause == finding::sequence_number ? why.old_value : load_le32(bytes + page_sequence_offset);
  const unsigned char segments = bytes[page_segment_count_offset];
  const bool packet_open = cut || (segments > 0 && bytes[page_fixed_header_size + segments - 1] == 255);
  std::uint64_t granule = 0;
  for (int i = 7; i >= 0; --i) granule = granule << 8 | bytes[page_granule_offset + i];
  const missing_pages missing = note_stream_page(
      &w.streams, {serial, sequence, bytes[page_flags_offset], packet_open, begun.what, granule, begun.total_samples});
  if (missing.count == 0) return;
  const finding_place place{at.page, at.offset, serial};
  tell(w, finding::pages_lost, place, {serial, missing.count, missing.first, missing.first + missing.count - 1});
}

// What a look knows of the headers on a page, as its stream's codec tells.
struct page_headers {
  std::uint32_t serial;
  stream_headers* stream;  // its headers being followed, or null
  // As they were before the page, for a wrong one (in buffers, so that a
  // right page costs no copy and no clearing of them); else null.
  const stream_headers* before;
  header_page on_page;
  page_context::holds content;
  codec what;  // the stream's codec, as its pages before told it (the stream is forgotten at its last page)
};

// A stream whose headers are not followed holds no headers where its codec
// is known (they have all come); else its pages are told by their granule
// position.
page_headers follow_page_headers(const walk& w, const unsigned char* bytes, const checked_page& page) {
  using holds = page_context::holds;
  page_headers h{};
  h.serial = load_le32(bytes + page_serial_offset);
  h.what = codec_of(w.streams, h.serial);
  const bool first = (bytes[page_flags_offset] & first_page_flag) != 0;
  h.stream =
      first ? begin_stream(&buffers.headers, h.serial, bytes, page.size) : headers_of(&buffers.headers, h.serial);
  if (h.stream == nullptr) {
    h.content = is_wrong(page) && !first && h.what != codec::unknown ? holds::no_headers : holds::by_granule;
    return h;
  }
  if (is_wrong(page)) {
    buffers.headers_before = *h.stream;
    h.before = &buffers.headers_before;
  }
  h.on_page = follow_headers(h.stream, bytes, page.size);
  h.content = h.on_page.headers ? holds::headers : holds::no_headers;
  return h;
}

// A flipped bit on a page of headers: in a comment's text, a tag that may
// be the user's own edit; else a header damaged, named with its field.
void place_flipped_bit(wrong_page* why, const page_headers& h, const unsigned char* bytes, std::size_t size) {
  if (why->cause != finding::bit_flipped || h.content != page_context::holds::headers) return;
  const header_place place = place_of_bit(*h.before, bytes, size, why->byte, why->bit);
  why->cause = place.in_text ? finding::header_text_bit : finding::header_bit;
  why->header = place.header != nullptr ? place.header : "Stream-Header";
  why->field = place.field != nullptr ? place.field : "unbekannt";
}

// A header's or field's name as the report gives it: in its language, and
// German (which is stable) in JSON.
const char* header_word(const walk& w, const char* name) {
  return w.words.json ? name : header_word_in(name, w.words.lang);
}

// After the page: what its headers take back, and the stream let go of once
// its headers have all come or it ends.
void after_page_headers(walk& w, const page_headers& h, const wrong_page& why, const finding_place& place,
                        bool last_of_stream) {
  if (h.stream == nullptr) return;
  if (why.cause == finding::stream_headers || why.cause == finding::header_text_bit) called_whole(h.stream);
  if (h.on_page.disproves) {
    const char* const field = h.on_page.field != nullptr ? h.on_page.field : "unbekannt";
    tell(w, finding::headers_disproved, {place.page, place.offset, h.serial},
         {h.serial, header_word(w, h.on_page.header), header_word(w, field)});
  }
  if (!h.stream->following || last_of_stream) end_stream(&buffers.headers, h.serial);
}

// A repair: whether the codec confirms the flipped bit of a wrong page
// larger than its checksum vouches for alone: a FLAC stream's frames, or
// the header the bit lies in.
bool codec_confirms(const unsigned char* bytes, const checked_page& page, const wrong_page& why,
                    const page_headers& h) {
  if (page.size <= most_set_back_size) return false;
  if (why.cause == finding::header_bit)
    return h.before != nullptr && header_confirms_bit(*h.before, bytes, page.size, why.byte, why.bit);
  return why.cause == finding::bit_flipped && h.content != page_context::holds::headers && h.what == codec::flac &&
         flac_frames_confirm(bytes, page.size, why.byte, why.bit);
}

// A repair: what is done to the wrong page at `bytes`, `why` so, and the
// write that takes; its lines go in after the look's once the writes are
// made. A bit is set back only where the page then carries its checksum
// right, as the proof says it will.
void plan_page(walk& w, const unsigned char* bytes, const checked_page& page, const wrong_page& why,
               std::uint64_t page_offset, const page_headers& h) {
  // A repair that holds takes back at the file's end what it takes back.
  const bool disproved = w.hold == nullptr && disproved_in(w.repair->looked, why.cause);
  const page_verdict verdict{why.cause,
                             page.size,
                             !page.cut,
                             disproved,
                             codec_confirms(bytes, page, why, h),
                             h.content != page_context::holds::by_granule};
  page_repair& repair = buffers.repairs[w.repairs++];
  // In JSON, the repair's members go into the page's object, before its
  // closing brace.
  repair = {};
  repair.line_end = static_cast<std::size_t>(w.line - buffers.text) - (w.words.json && w.hold == nullptr ? 1 : 0);
  repair.page_number = w.page_number;
  repair.step = plan_repair(verdict);
  repair.cause = why.cause;
  repair.computed = page.computed;
  repair.byte = page_offset + why.byte;
  repair.bit = why.bit;
  const auto bit = static_cast<unsigned char>(1U << why.bit);
  auto* const page_bytes = const_cast<unsigned char*>(bytes);  // in buffers.pages, the walk's own
  if (repair.step.action == repair_action::set_bit_back) {
    page_bytes[why.byte] ^= bit;
    const bool proved = page_checksum(bytes, page.size) == page.stored;
    page_bytes[why.byte] ^= bit;
    if (!proved) repair.step = {repair_action::leave, left_because::not_proved};
  }
  if (why.cause == finding::header_text_bit) repair.before = static_cast<unsigned char>(bytes[why.byte] ^ bit);
  if (repair.step.action == repair_action::leave) return;
  const block_reader& r = w.pages;
  const auto at = static_cast<std::size_t>(bytes - r.buffer);
  repair.write = w.writes;
  planned_write& write = buffers.writes[w.writes++];
  write = {{r.offset + static_cast<std::int64_t>(at), bytes, page.size}, page_crc_offset, {}, file_outcome::failed, 4};
  if (repair.step.action == repair_action::set_bit_back) {
    write.field = why.byte;
    write.size = 1;
    write.right[0] = static_cast<unsigned char>(bytes[why.byte] ^ bit);
  } else {
    store_le32(write.right, page.computed);
  }
}

// A look: the wrong page at `bytes`, `page_offset` in the file, counted and
// told with why it is wrong; a repair plans what it does to it.
void tell_wrong_page(walk& w, const unsigned char* bytes, const checked_page& page, const wrong_page& why,
                     std::uint64_t page_offset, const page_headers& h) {
  ++w.result.pages_wrong;
  const finding_place place{w.page_number, page_offset, page.stored};
  note_finding(&w.result.found, finding::wrong_page, place);
  note_finding(&w.result.found, why.cause, place);
  // The reason's own values follow the page's: the old value of a field,
  // or a flipped bit's byte in the file and the bit.
  const bool bit =
      why.cause == finding::bit_flipped || why.cause == finding::header_text_bit || why.cause == finding::header_bit;
  const std::uint64_t value = bit ? page_offset + why.byte : why.old_value;
  const std::initializer_list<message_value> values = {w.page_number,
                                                       page.stored,
                                                       page.computed,
                                                       value,
                                                       static_cast<std::uint64_t>(why.bit),
                                                       why.header != nullptr ? header_word(w, why.header) : "",
                                                       why.field != nullptr ? header_word(w, why.field) : ""};
  if (w.hold != nullptr) {
    // Made when it is printed, with the repair's line.
    plan_page(w, bytes, page, why, page_offset, h);
    page_repair& repair = buffers.repairs[w.repairs - 1];
    repair.look_held = true;
    repair.comma = w.words.json && w.told++ > 0;
    repair.stored = page.stored;
    repair.page_offset = page_offset;
    repair.value = value;
    repair.header = why.header != nullptr ? header_word(w, why.header) : "";
    repair.field = why.field != nullptr ? header_word(w, why.field) : "";
    return;
  }
  if (w.words.json) {
    put_json(w, why.cause, {w.page_number, page_offset, 0}, values);
  } else {
    w.line = put_message(w.line, row_of(why.cause).report[w.words.lang], values);
  }
  if (w.mode == walk_mode::repair) plan_page(w, bytes, page, why, page_offset, h);
}

// A look: a line for each wrong page among the `count` checked, with why it
// is wrong, and every page's stream noted.
void report_looked(walk& w, std::size_t count) {
  // The serials are looked at only while a page of the file is wrong.
  const bool serials = w.guesses.count > 0 || std::any_of(buffers.checked, buffers.checked + count, is_wrong);
  if (serials) confirm_serials(w, count);
  const unsigned char* bytes = current(w.pages);
  for (std::size_t i = 0; i < count; bytes += buffers.checked[i++].size, ++w.page_number) {
    const checked_page& page = buffers.checked[i];
    ++w.result.pages_checked;
    const auto page_offset = static_cast<std::uint64_t>(current_offset(w.pages) + (bytes - current(w.pages)));
    const page_headers headers = follow_page_headers(w, bytes, page);
    const stream_begun begun{headers.stream != nullptr ? headers.stream->kind.what : codec::unknown,
                             headers.stream != nullptr ? flac_total_samples(*headers.stream, bytes, page.size) : 0};
    wrong_page why{};
    if (is_wrong(page)) {
      page_context context = context_of(w, bytes, buffers.serial_confirmed[i]);
      context.content = headers.content;
      context.headers_whole = headers.on_page.whole;
      context.header = headers.on_page.header;
      context.field = headers.on_page.field != nullptr ? headers.on_page.field : "unbekannt";
      why = explain_wrong_page(bytes, page.size, page.stored, page.computed, context);
      place_flipped_bit(&why, headers, bytes, page.size);
    }
    const finding_place here{w.page_number, page_offset, 0};
    after_page_headers(w, headers, why, here, (bytes[page_flags_offset] & 0x04) != 0);
    tell_missing_pages(w, bytes, why, page.cut, begun, here);
    follow_variant(w, is_wrong(page), why.cause, {w.page_number, page_offset, 0});
    if (serials && buffers.serial_disproved[i]) {
      const std::uint32_t serial = load_le32(bytes + page_serial_offset);
      tell(w, finding::serial_disproved, {w.page_number, page_offset, serial}, {serial, w.page_number});
    }
    if (page.cut) tell(w, finding::page_cut, {w.page_number, page_offset, 0}, {w.page_number, page_offset + page.size});
    if (is_wrong(page)) tell_wrong_page(w, bytes, page, why, page_offset, headers);
  }
}

// Mending: a line for each page the mend step covers, and the pages counted;
// in a walk that ends after them, the page after them is counted too.
void report_mended(walk& w, const mended& done) {
  std::size_t write = 0;
  for (std::size_t i = 0; i < done.pages; ++i, ++w.page_number) {
    const checked_page& page = buffers.checked[i];
    ++w.result.pages_checked;
    if (!is_wrong(page)) {
      w.line = put_message(w.line, page_right[w.words.lang], {w.page_number, page.stored});
      continue;
    }
    ++w.result.pages_wrong;
    if (write == 0 && done.warn) w.line = put_message(w.line, remote_text[w.words.lang], {});
    const file_outcome outcome = buffers.writes[write++].outcome;
    w.line = put_message(w.line, (outcome == file_outcome::done ? page_corrected : page_failed)[w.words.lang],
                         {w.page_number, page.stored, page.computed});
  }
  if (done.end) {
    // The page where the walk ends was checked, and found wrong.
    ++w.result.pages_checked;
    ++w.result.pages_wrong;
    if (write == 0 && done.warn) w.line = put_message(w.line, remote_text[w.words.lang], {});
  }
}

// Counts what became of the wrong pages, and puts each one's line after the
// look's lines of it; `warn`, before the first: the file lies where others
// may change it unseen.
void tell_repairs(walk& w, bool warn) {
  const bool dry_run = w.repair->dry_run;
  char* at = buffers.repair_text;
  std::size_t ends[most_repairs] = {};  // of each one's line in repair_text
  for (std::size_t k = 0; k < w.repairs; ++k) {
    const page_repair& repair = buffers.repairs[k];
    if (k == 0 && warn && !w.words.json) at = put_message(at, remote_text[w.words.lang], {});
    const file_outcome outcome =
        repair.step.action == repair_action::leave ? file_outcome::failed : buffers.writes[repair.write].outcome;
    at = put_repair_line(at, repair, outcome, dry_run, w.words);
    ends[k] = static_cast<std::size_t>(at - buffers.repair_text);
    count_repaired(&w.result, repair, outcome, dry_run);
  }
  // From the last on, the lines after each page's move up by the repair
  // lines before them, and its own goes in.
  const auto text_end = static_cast<std::size_t>(w.line - buffers.text);
  std::size_t from_end = text_end;
  for (std::size_t k = w.repairs; k-- > 0;) {
    const auto begin = static_cast<std::size_t>(buffers.repairs[k].line_end);
    const std::size_t shift = ends[k];
    std::memmove(buffers.text + begin + shift, buffers.text + begin, from_end - begin);
    const std::size_t line_begin = k == 0 ? 0 : ends[k - 1];
    std::memcpy(buffers.text + begin + line_begin, buffers.repair_text + line_begin, ends[k] - line_begin);
    from_end = begin;
  }
  if (w.repairs > 0) w.line += ends[w.repairs - 1];
  w.repairs = 0;
  w.writes = 0;
}

// A repair: the writes its pages take, each handed to the journal first
// (with a dry run, those it would make, and none made); then the lines.
// Returns how the walk ends when it does.
std::optional<walk_end> repair_checked(walk& w) {
  std::optional<walk_end> end;
  bool warn = false;
  const std::size_t count = w.writes;
  const repair_journal& journal = w.repair->journal;
  if (count > 0 && journal.record != nullptr && !journal.record(journal.context, w.pages.file, buffers.writes, count))
    end = walk_end::no_journal;
  if (!end && count > 0 && !w.repair->dry_run) {
    const writes_made done = make_writes(w, count);
    end = done.end;
    warn = done.warn;
  }
  tell_repairs(w, warn);
  return end;
}

// A repair that holds: the plans of the wrong pages among those checked,
// and their writes, kept to the file's end (repair_hold.h).
void hold_checked(walk& w) {
  repair_hold& hold = *w.hold;
  for (std::size_t k = 0; k < w.repairs && !hold.gave_up; ++k) {
    held_page page{buffers.repairs[k], {}};
    // The lines in hand go after those held.
    page.repair.line_end += hold.text.size();
    if (page.repair.step.action != repair_action::leave) {
      const planned_write& write = buffers.writes[page.repair.write];
      page.write = {write.span.offset,
                    static_cast<std::uint32_t>(write.span.size),
                    page.repair.computed,
                    static_cast<std::uint32_t>(write.field),
                    static_cast<unsigned char>(write.size),
                    {},
                    {},
                    file_outcome::failed};
      std::memcpy(page.write.old_bytes, write.span.bytes + write.field, write.size);
      std::memcpy(page.write.right, write.right, write.size);
    }
    hold_page(&hold, page);
  }
  w.repairs = 0;
  w.writes = 0;
}

// A look, where no page begins, goes on as a player does: to the next
// place where a whole page with a right checksum begins. Moves the walk
// there, from `from` on; false when the file ends (or fails) first, the
// walk then at its end.
bool find_next_whole_page(walk& w, std::int64_t from) {
  skip_to(&w.pages, from);
  for (;;) {
    const unsigned char* end = w.pages.buffer + w.pages.end;
    for (const unsigned char* c = find_capture(current(w.pages), end); c != end;) {
      w.pages.begin = static_cast<std::size_t>(c - w.pages.buffer);
      const std::size_t size = whole_page(w);  // may read on, and move what is in hand
      if (size != 0 && right_in_hand(current(w.pages), size)) return true;
      if (w.stop != walk_end::end_of_file) return false;
      end = w.pages.buffer + w.pages.end;
      c = find_capture(current(w.pages) + 1, end);
    }
    // None in hand: the last three bytes may begin one.
    if (w.pages.at_end) {
      w.pages.begin = w.pages.end;
      return false;
    }
    w.pages.begin = std::max(w.pages.begin, w.pages.end - std::min<std::size_t>(3, w.pages.end));
    have(w, in_hand(w.pages) + 1);
  }
}

// The size of the tags at the end of the file that the `size` bytes at
// `bytes`, its last, are: an APEv2 tag, an ID3v1 tag after it, or both;
// what is left is not a tag. `ape` and `id3v1` get their sizes.
void tags_at_end(const unsigned char* bytes, std::size_t size, std::uint64_t* ape, std::uint64_t* id3v1) {
  *ape = *id3v1 = 0;
  if (size >= 128 && std::memcmp(bytes + size - 128, "TAG", 3) == 0) {
    *id3v1 = 128;
    size -= 128;
  }
  // An APEv2 footer: "APETAGEX", version, the tag's size with the footer,
  // the items, flags (bit 31: a header of 32 bytes too), 8 bytes reserved.
  if (size < 32 || std::memcmp(bytes + size - 32, "APETAGEX", 8) != 0) return;
  const unsigned char* const footer = bytes + size - 32;
  const std::uint64_t tag =
      std::uint64_t{load_le32(footer + 12)} + ((load_le32(footer + 20) & 0x80000000U) != 0 ? 32 : 0);
  if (tag <= size) *ape = tag;
}

// What a look does where no page begins.
enum class past_hole { walked_on, tags_at_end, nothing_more };

// A look that finds no page where one should begin: a tag at the end of the
// file, which players pass over, is named as one; else the walk goes on at
// the next whole page, and the bytes passed over are told as a hole.
past_hole pass_over_hole(walk& w) {
  const std::int64_t from = current_offset(w.pages);
  constexpr std::size_t tag_window = std::size_t{64} * 1024;
  have(w, tag_window);
  if (w.pages.at_end && w.stop == walk_end::end_of_file && in_hand(w.pages) <= tag_window) {
    std::uint64_t ape = 0;
    std::uint64_t id3v1 = 0;
    tags_at_end(current(w.pages), in_hand(w.pages), &ape, &id3v1);
    if (ape + id3v1 == in_hand(w.pages)) {
      const auto at = static_cast<std::uint64_t>(from);
      if (ape != 0) tell(w, finding::ape_after, {w.page_number, at, ape}, {ape});
      if (id3v1 != 0) tell(w, finding::id3v1_after, {w.page_number, at + ape, id3v1}, {});
      w.pages.begin = w.pages.end;
      return past_hole::tags_at_end;
    }
  }
  if (w.stop != walk_end::end_of_file || !find_next_whole_page(w, from)) {
    skip_to(&w.pages, from);
    return past_hole::nothing_more;
  }
  const auto skipped = static_cast<std::uint64_t>(current_offset(w.pages) - from);
  tell(w, finding::hole, {w.page_number, static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(from)},
       {static_cast<std::uint64_t>(from), skipped});
  return past_hole::walked_on;
}

// A look at a page the file holds only in part, inside which a whole page
// with a right checksum begins (a track cut, another appended): the page is
// cut, and the walk goes on at the whole one.
bool pass_over_cut_page(walk& w) {
  const std::int64_t from = current_offset(w.pages);
  // Its header, when the file holds it, for its stream: cut.
  unsigned char header[page_fixed_header_size] = {};
  const bool header_whole = in_hand(w.pages) >= page_fixed_header_size;
  if (header_whole) std::memcpy(header, current(w.pages), sizeof header);
  if (!find_next_whole_page(w, from + 1)) {
    skip_to(&w.pages, from);
    return false;
  }
  const auto at = static_cast<std::uint64_t>(current_offset(w.pages));
  const finding_place place{w.page_number, static_cast<std::uint64_t>(from), 0};
  tell(w, finding::page_cut, place, {w.page_number, at});
  if (header_whole) tell_missing_pages(w, header, wrong_page{}, true, {codec::unknown, 0}, place);
  ++w.page_number;
  return true;
}

// The `count` pages checked: mended and told, or looked at; the walk goes
// on after them, unless the mend ends it (how).
std::optional<walk_end> take_checked(walk& w, std::size_t count) {
  if (w.mode == walk_mode::look) {
    report_looked(w, count);
  } else if (w.mode == walk_mode::repair && w.hold != nullptr) {
    report_looked(w, count);
    hold_checked(w);
  } else if (w.mode == walk_mode::repair) {
    report_looked(w, count);
    if (const std::optional<walk_end> end = repair_checked(w)) {
      // After the pages checked: the walk ends where it stands then.
      for (std::size_t i = 0; i < count; ++i) w.pages.begin += buffers.checked[i].size;
      return end;
    }
  } else {
    // Writes go after the lines before them are printed: a walk that waits
    // on its reader does so before it writes, and the writes' comparisons
    // see what another program did meanwhile.
    if (std::any_of(buffers.checked, buffers.checked + count, is_wrong)) print_lines(w);
    const mended done = mend_checked(w, count);
    report_mended(w, done);
    if (done.end) return done.end;
  }
  for (std::size_t i = 0; i < count; ++i) w.pages.begin += buffers.checked[i].size;
  return std::nullopt;
}

// What stands where the walk is: a whole page, something a look walked on
// past, or the walk's end (after the page's number when the page has begun).
struct page_start {
  enum class kind : unsigned char { page, again, end };
  kind what;
  std::size_t size;  // of the page
  walk_end end;
  bool begun;
};

page_start find_page_start(walk& w) {
  // Fewer than five bytes left are too few to be taken for a page: the walk
  // ends quietly, unless the file could not be read or was changed.
  if (!have(w, page_fixed_header_size) && in_hand(w.pages) < 5) return {page_start::kind::end, 0, w.stop, false};
  const bool look = w.mode != walk_mode::mend;
  if (std::memcmp(current(w.pages), "OggS", 4) != 0) {
    // A file that does not begin with a page is no Ogg file: only past
    // pages does a look search on.
    const past_hole past = look && w.result.pages_checked > 0 ? pass_over_hole(w) : past_hole::nothing_more;
    if (past == past_hole::walked_on) return {page_start::kind::again, 0, walk_end::end_of_file, false};
    if (past == past_hole::tags_at_end) return {page_start::kind::end, 0, walk_end::end_of_file, false};
    return {page_start::kind::end, 0, walk_end::not_a_page, true};
  }
  const std::size_t size = whole_page(w);
  if (size != 0) return {page_start::kind::page, size, walk_end::end_of_file, false};
  if (w.stop != walk_end::end_of_file) return {page_start::kind::end, 0, w.stop, true};
  if (look && pass_over_cut_page(w)) return {page_start::kind::again, 0, walk_end::end_of_file, false};
  return {page_start::kind::end, 0, walk_end::partial_page, true};
}

// An ID3v2 tag ("ID3", a version, flags, a size in four bytes of seven bits,
// and ten bytes more with a footer) that some programs put before the first
// page: when a page follows it, a look begins there, and says so.
void pass_over_leading_tag(walk& w) {
  if (!have(w, 10)) return;
  const unsigned char* const p = current(w.pages);
  if (std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80) != 0)
    return;
  const std::uint64_t size = 10 +
                             (std::uint64_t{p[6]} << 21 | std::uint64_t{p[7]} << 14 | std::uint64_t{p[8]} << 7 | p[9]) +
                             ((p[5] & 0x10) != 0 ? 10 : 0);
  skip_to(&w.pages, static_cast<std::int64_t>(size));
  if (!have(w, 4) || std::memcmp(current(w.pages), "OggS", 4) != 0) {
    skip_to(&w.pages, 0);
    return;
  }
  tell(w, finding::id3_before, {0, 0, size}, {size});
}

// A look, and a repair that holds its writes to the file's end, may read
// the next block beside the walk.
bool reads_ahead(walk_mode mode, const repair_request* repair) {
  return mode == walk_mode::look || (mode == walk_mode::repair && repair->hold != nullptr);
}

// Before the first page: a look passes over a tag, a walk that may write
// notes the file's times, and a repair that holds begins with nothing held.
void begin_walk(walk& w) {
  if (w.mode != walk_mode::mend) pass_over_leading_tag(w);
  if (w.mode == walk_mode::mend || (w.mode == walk_mode::repair && !w.repair->dry_run))
    watch_file(&w.guard, w.pages.file);
  if (w.hold == nullptr) return;
  clear_hold(w.hold);
  w.hold->times = w.guard.times;
}

// A repair that held too much walks the file twice instead.
bool held_too_much(const walk& w) { return w.hold != nullptr && w.hold->gave_up; }

}  // namespace

bool check_pages(std::FILE* file, std::FILE* out) { return walk_pages(file, out, walk_mode::mend).wrote; }

void ready_to_mend() { guard_from_start(); }

const walk_result* walk_under_way() { return under_way; }

walk_result walk_pages(std::FILE* file, std::FILE* out, walk_mode mode, walk_words words,
                       const repair_request* repair) {
  static const repair_request no_repair{};
  if (mode == walk_mode::repair && repair == nullptr) repair = &no_repair;
  walk w{.pages = {.file = file,
                   .buffer = buffers.pages,
                   .capacity = sizeof buffers.pages,
                   .block_size = block_size,
                   .offset = 0,
                   .start = 0,
                   .begin = 0,
                   .end = 0,
                   .at_end = false,
                   .failed = false,
                   .spare = reads_ahead(mode, repair) ? buffers.pages_ahead : nullptr,
                   .spare_usable = false,
                   .reading_ahead = false,
                   .took_ahead = false,
                   .timed_from = 0},
         .guard = {},
         .out = out,
         .mode = mode,
         .words = words,
         .told = 0,
         .line = buffers.text,
         .page_number = 1,
         .stop = walk_end::end_of_file,
         .result = {},
         .streams = {},
         .guesses = {},
         .variants_tried = page_context::variants::any,
         .variant = finding::checksum_zero,
         .repair = repair,
         .hold = repair != nullptr ? repair->hold : nullptr,
         .repairs = 0,
         .writes = 0};
  const let_go_at_end let_go(&w.guard);
  const shown_under_way shown(&w.result);
  forget_all_headers(&buffers.headers);
  const reading_ahead_ends reading_ends(&w.pages);
  begin_walk(w);
  const std::size_t per_page = mode == walk_mode::repair ? most_per_repaired_page : most_per_page;
  for (;;) {
    make_room(w, per_page);
    const page_start start = find_page_start(w);
    if (start.what == page_start::kind::again) continue;
    if (start.what == page_start::kind::end) return finish(w, start.end, start.begun);
    const std::size_t first_size = start.size;
    // As many pages as the lines not yet printed leave room for: the lines
    // of a buffer's pages are made without a print in between.
    const std::size_t room = static_cast<std::size_t>(buffers.text + text_size - w.line) / per_page;
    std::size_t count = check_in_hand(w, first_size, std::min(room, most_pages));
    if (count == 0) {
      // Whether a page begins inside the first is told once a largest page
      // after it is in hand too.
      have(w, first_size + page_max_size);
      continue;
    }
    // A page that another page begins inside is cut: the walk that mends
    // writes nothing to it, and ends there as at a page the file holds only
    // in part; the look goes on at the page inside it.
    const bool ends_cut = w.mode == walk_mode::mend && buffers.checked[count - 1].cut;
    if (ends_cut && --count == 0) return finish(w, walk_end::partial_page, true);
    if (const std::optional<walk_end> end = take_checked(w, count)) return finish(w, *end, true);
    if (ends_cut) return finish(w, walk_end::partial_page, true);
    if (held_too_much(w)) return w.result;
  }
}
