// SPDX-License-Identifier: MIT
#include "check_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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
// no other program changes it under the walk. Whatever the walk read before
// that is compared with the file once more; when another program has changed
// the file, or asks for it later, the walk writes nothing more and ends.

namespace {

constexpr std::size_t block_size = std::size_t{256} * 1024;
constexpr std::size_t longest_line = 128;
constexpr std::size_t text_size = std::size_t{64} * 1024;

constexpr char partial_page_text[] = "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";
constexpr char read_error_text[] = "Lesefehler! Rest der Datei nicht untersucht.\n";
constexpr char in_use_text[] = "Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n";
constexpr char not_a_page_text[] =
    "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
    "ltiger Ogg-Container!\n";

// What one walk holds: the pages read, and the lines not yet printed.
struct walk_buffers {
  unsigned char pages[block_size + page_max_size];
  char text[text_size];
  unsigned char check[page_max_size];  // the file read again, to compare
};

// Lets go of the file however the walk ends.
struct let_go_at_end {
  let_go_at_end() = default;
  let_go_at_end(const let_go_at_end&) = delete;
  let_go_at_end& operator=(const let_go_at_end&) = delete;
  ~let_go_at_end() { let_go_of_file(); }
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

}  // namespace

bool check_pages(std::FILE* file, std::FILE* out) {
  const std::unique_ptr<walk_buffers> buffers(new walk_buffers);
  const let_go_at_end let_go;
  guard_kind guard = guard_kind::none;
  bool wrote = false;      // a correction has been written
  bool asked_for = false;  // another program asked for the file before a read
  unsigned char* const buf = buffers->pages;
  char* const text = buffers->text;
  char* line = text;               // where the next line goes
  std::int64_t buffer_offset = 0;  // file offset of buf[0]
  std::size_t begin = 0;           // the current page starts at buf[begin]
  std::size_t end = 0;             // bytes read so far end at buf[end]
  bool file_ended = false;         // nothing more to read: end of file or failed read
  bool read_failed = false;
  std::uint32_t page_number = 1;

  auto print_lines = [&] {
    print_report(out, text, static_cast<std::size_t>(line - text));
    line = text;
  };

  // True once `need` bytes from the page start are in the buffer; false when
  // the file ends (or fails) before that.
  auto have = [&](std::size_t need) {
    while (end - begin < need && !file_ended) {
      print_lines();  // before a read that may wait
      if (guard == guard_kind::leased && file_asked_for()) {
        asked_for = true;
        file_ended = true;
        break;
      }
      if (sizeof buffers->pages - end < block_size) {
        std::memmove(buf, buf + begin, end - begin);
        buffer_offset += static_cast<std::int64_t>(begin);
        end -= begin;
        begin = 0;
      }
      const std::size_t got =
          read_at(file, buffer_offset + static_cast<std::int64_t>(end), buf + end, block_size, &read_failed);
      end += got;
      file_ended = got < block_size;
    }
    return end - begin >= need;
  };

  // Ends the walk with `last` (a message, or null) after the lines so far.
  auto finish = [&](const char* last) {
    if (last != nullptr) line = put(line, last);
    print_lines();
    return wrote;
  };
  // How a walk that cannot go on ends.
  auto stopped_text = [&](const char* otherwise) {
    return asked_for ? in_use_text : read_failed ? read_error_text : otherwise;
  };

  for (;; ++page_number) {
    if (text + text_size - line < static_cast<std::ptrdiff_t>(longest_line)) print_lines();
    if (!have(page_fixed_header_size) && end - begin < 5) {
      // Too little left to be taken for a page: the walk ends quietly, unless
      // it ends because the file could not be read.
      return finish(stopped_text(nullptr));
    }
    line = put_page_number(line, page_number);
    if (std::memcmp(buf + begin, "OggS", 4) != 0) return finish(not_a_page_text);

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
    if (!whole) return finish(stopped_text(partial_page_text));

    unsigned char* const page = buf + begin;
    const std::uint32_t stored = load_le32(page + page_crc_offset);
    page_view view{page, static_cast<std::int32_t>(header_size), page + header_size,
                   static_cast<std::int32_t>(page_size - header_size)};
    write_page_crc(&view);
    const std::uint32_t computed = load_le32(page + page_crc_offset);

    if (stored == computed) {
      line = put(put_hex8(put(line, "chksum="), stored), " OK\n");
      begin += page_size;
      continue;
    }

    // The page is wrong. Before the checksum is written, the file must still
    // hold the page as it was read, the old checksum included.
    const std::int64_t page_offset = buffer_offset + static_cast<std::int64_t>(begin);
    unsigned char old_crc[4];
    store_le32(old_crc, stored);
    std::size_t to_compare = 0;  // bytes from the page start
    if (guard == guard_kind::none) {
      guard = take_file(file);
      // Everything still to be walked in the buffer was read before the file
      // was taken.
      if (guard == guard_kind::leased) to_compare = end - begin;
    }
    if (guard == guard_kind::looked) to_compare = page_size;
    if (to_compare > 0) {
      std::memcpy(page + page_crc_offset, old_crc, 4);
      bool compare_failed = false;
      const bool same =
          file_holds(file, page_offset, page, to_compare, buffers->check, sizeof buffers->check, &compare_failed);
      store_le32(page + page_crc_offset, computed);
      if (!same) return finish(compare_failed ? read_error_text : in_use_text);
    }
    const correction result = correct_at(file, page_offset + page_crc_offset, old_crc, page + page_crc_offset, 4);
    if (result == correction::not_allowed) return finish(in_use_text);
    wrote = wrote || result == correction::written;
    line = put_hex8(put(line, "chksum="), stored);
    if (result == correction::written) {
      line = put(put_hex8(put(line, " corrected to "), computed), "\n");
    } else {
      line = put(put_hex8(put(line, " falsch, Korrektur auf "), computed), " fehlgeschlagen!\n");
    }
    begin += page_size;
  }
}
