// SPDX-License-Identifier: MIT
#include "check_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "file_guard.h"
#include "page_view.h"
#include "report.h"
#include "stream_io.h"

// The file is read in large blocks into one buffer; pages are checked where
// they lie in it. A page that runs past the end of the buffer is moved to its
// start before the next block is read behind it, so the buffer never needs
// more than one block plus one largest page.
//
// The lines are gathered in a text buffer and printed before each read, so
// that printing costs one call per block rather than one per page, and a
// reader at a terminal still sees each block's lines as soon as they are
// made. A correction is written before its line is made.
//
// Before its first correction the walk takes the file (file_guard.h), so that
// no other program changes it under the walk unseen. Whatever the walk read
// before that is compared with the file once more; when another program has
// changed the file, the walk writes nothing more and ends.
//
// The buffers are the program's own, not taken from the heap: a walk never
// fails for want of memory once the program runs, so no report of files
// already mended is lost to it.
//
// A walk that only looks (walk_mode::look) takes the same way through the
// file, page for page, but turns off before the correction: it says which
// checksum a wrong page should carry, and never writes, nor takes the file.

namespace {

constexpr std::size_t block_size = std::size_t{256} * 1024;
constexpr std::size_t longest_line = 256;
constexpr std::size_t text_size = std::size_t{64} * 1024;

constexpr char partial_page_text[] = "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";
constexpr char read_error_text[] = "Lesefehler! Rest der Datei nicht untersucht.\n";
constexpr char in_use_text[] = "Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n";
constexpr char not_a_page_text[] =
    "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
    "ltiger Ogg-Container!\n";
constexpr char remote_text[] =
    "Achtung: Datei auf einem Netzwerk- oder FUSE-Dateisystem! Aenderungen von anderen Rechnern oder am "
    "Dateisystem vorbei werden nicht bemerkt.\n";
// After "chksum=XXXXXXXX" of a wrong page when the walk only looks.
constexpr char should_be_text[] = " falsch, richtig waere ";

// What one walk holds: the pages read, and the lines not yet printed.
struct walk_buffers {
  unsigned char pages[block_size + page_max_size];
  char text[text_size];
};
walk_buffers buffers;

// Lets go of the file however the walk ends.
struct let_go_at_end {
  explicit let_go_at_end(file_guard* taken) : guard(taken) {}
  let_go_at_end(const let_go_at_end&) = delete;
  let_go_at_end& operator=(const let_go_at_end&) = delete;
  ~let_go_at_end() { let_go_of_file(guard); }
  file_guard* guard;
};

char* put(char* at, const char* text) { return std::copy_n(text, std::strlen(text), at); }

char* put_page_number(char* at, std::uint32_t number) {  // "... Page %u: "
  at = put(at, "... Page ");
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (n > 0) *at++ = digits[--n];
  return put(at, ": ");
}

char* put_hex8(char* at, std::uint32_t value) {  // "%8.8X"
  for (int shift = 28; shift >= 0; shift -= 4) *at++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  return at;
}

// How a walk ended, told by its last message.
walk_end end_of(const char* last) {
  if (last == nullptr) return walk_end::end_of_file;
  if (last == not_a_page_text) return walk_end::not_a_page;
  if (last == partial_page_text) return walk_end::partial_page;
  if (last == read_error_text) return walk_end::read_error;
  return walk_end::in_use;
}

}  // namespace

bool check_pages(std::FILE* file, std::FILE* out) { return walk_pages(file, out, walk_mode::mend).wrote; }

walk_result walk_pages(std::FILE* file, std::FILE* out, walk_mode mode) {
  file_guard guard;
  guard.file = file;
  const let_go_at_end let_go(&guard);
  bool wrote = false;             // a correction has been written
  const char* stopped = nullptr;  // why the walk stops before the file ends: a message
  unsigned char* const buf = buffers.pages;
  char* const text = buffers.text;
  char* line = text;               // where the next line goes
  std::int64_t buffer_offset = 0;  // file offset of buf[0]
  std::size_t begin = 0;           // the current page starts at buf[begin]
  std::size_t end = 0;             // bytes read so far end at buf[end]
  bool file_ended = false;         // nothing more to read: end of file, a failed read, or a stop
  std::uint32_t page_number = 1;
  std::uint64_t pages_checked = 0;
  std::uint64_t pages_wrong = 0;

  char* line_start = nullptr;  // of the current page's line, while it is not printed
  auto print_lines = [&] {
    print_report(out, text, static_cast<std::size_t>(line - text));
    line = text;
    line_start = nullptr;
  };
  // What is in the buffer from the current page on, to compare with the file.
  auto unwalked = [&](std::size_t size) {
    return read_span{buffer_offset + static_cast<std::int64_t>(begin), buf + begin, size};
  };
  auto stop_for = [&](file_outcome check) {
    if (check == file_outcome::done) return false;
    stopped = check == file_outcome::changed ? in_use_text : read_error_text;
    file_ended = true;
    return true;
  };

  // True once `need` bytes from the page start are in the buffer; false when
  // the file ends (or fails) before that.
  auto have = [&](std::size_t need) {
    while (end - begin < need && !file_ended) {
      print_lines();  // before a read that may wait
      if (guard.kind != guard_kind::none && stop_for(keep_file(&guard, unwalked(end - begin)))) break;
      if (sizeof buffers.pages - end < block_size) {
        std::memmove(buf, buf + begin, end - begin);
        buffer_offset += static_cast<std::int64_t>(begin);
        end -= begin;
        begin = 0;
      }
      bool read_failed = false;
      const std::size_t got =
          read_at(file, buffer_offset + static_cast<std::int64_t>(end), buf + end, block_size, &read_failed);
      end += got;
      file_ended = got < block_size;
      if (read_failed) stopped = read_error_text;
    }
    return end - begin >= need;
  };

  // Ends the walk with `last` (a message, or null) after the lines so far.
  auto finish = [&](const char* last) {
    if (last != nullptr) line = put(line, last);
    print_lines();
    return walk_result{pages_checked, pages_wrong, end_of(last), wrote};
  };
  // brendlum numbers a page's line as soon as the page begins, and the number
  // may be printed before the rest of the page is read. A walk that only
  // looks prints no line for a right page, so it numbers a line only once it
  // knows that the page needs one.
  const bool looks = mode == walk_mode::look;
  auto number_line = [&] { line = put_page_number(line, page_number); };
  auto finish_page = [&](const char* last) {
    if (looks) number_line();
    return finish(last);
  };

  for (;; ++page_number) {
    if (text + text_size - line < static_cast<std::ptrdiff_t>(longest_line)) print_lines();
    if (!have(page_fixed_header_size) && end - begin < 5) {
      // Too little left to be taken for a page: the walk ends quietly, unless
      // it ends because the file could not be read or was changed.
      return finish(stopped);
    }
    line_start = line;
    if (!looks) number_line();
    if (std::memcmp(buf + begin, "OggS", 4) != 0) return finish_page(not_a_page_text);

    bool whole = end - begin >= page_fixed_header_size;
    std::size_t header_size = 0;
    std::size_t page_size = 0;
    if (whole) {
      header_size = page_fixed_header_size + buf[begin + page_segment_count_offset];
      whole = have(header_size);
    }
    if (whole) {
      page_size = header_size;
      for (std::size_t i = begin + page_fixed_header_size; i < begin + header_size; ++i) page_size += buf[i];
      whole = have(page_size);
    }
    if (!whole) return finish_page(stopped != nullptr ? stopped : partial_page_text);

    unsigned char* const page = buf + begin;
    const std::uint32_t stored = load_le32(page + page_crc_offset);
    page_view view{page, static_cast<std::int32_t>(header_size), page + header_size,
                   static_cast<std::int32_t>(page_size - header_size)};
    write_page_crc(&view);
    const std::uint32_t computed = load_le32(page + page_crc_offset);
    ++pages_checked;

    if (stored == computed) {
      if (!looks) line = put(put_hex8(put(line, "chksum="), stored), " OK\n");
      begin += page_size;
      continue;
    }
    ++pages_wrong;
    if (looks) {
      number_line();
      line = put(put_hex8(put(put_hex8(put(line, "chksum="), stored), should_be_text), computed), "\n");
      begin += page_size;
      continue;
    }

    // The page is wrong. The checksum is written only where the file still
    // holds the page as it was read, the old checksum included.
    const std::int64_t page_offset = buffer_offset + static_cast<std::int64_t>(begin);
    unsigned char right[4];
    std::memcpy(right, page + page_crc_offset, 4);
    store_le32(page + page_crc_offset, stored);
    if (guard.kind == guard_kind::none) {
      if (stop_for(take_file(&guard, unwalked(end - begin)))) return finish(stopped);
      if (guard.remote) {
        // Said once, before the line of the file's first correction (or
        // after its start, when that was printed while the page was read).
        if (line_start == nullptr) line = put(line, "\n");
        char* const at = line_start != nullptr ? line_start : line;
        const std::size_t said = std::strlen(remote_text);
        std::memmove(at + said, at, static_cast<std::size_t>(line - at));
        std::copy_n(remote_text, said, at);
        line += said;
        if (line_start == nullptr) line = put_page_number(line, page_number);
      }
    }
    const file_outcome result =
        replace_four_bytes(&guard, read_span{page_offset, page, page_size}, page_crc_offset, right);
    if (result == file_outcome::changed) return finish(in_use_text);
    if (result == file_outcome::unreadable) return finish(read_error_text);
    wrote = wrote || result == file_outcome::done;
    line = put_hex8(put(line, "chksum="), stored);
    if (result == file_outcome::done) {
      line = put(put_hex8(put(line, " corrected to "), computed), "\n");
    } else {
      line = put(put_hex8(put(line, " falsch, Korrektur auf "), computed), " fehlgeschlagen!\n");
    }
    begin += page_size;
  }
}
