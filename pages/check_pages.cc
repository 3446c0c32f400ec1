#include "check_pages.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "page_view.h"
#include "stream_io.h"

// The file is read in large blocks into one buffer; pages are checked where
// they lie in it. A page that runs past the end of the buffer is moved to its
// start before the next block is read behind it, so the buffer never needs
// more than one block plus one largest page.

namespace {

constexpr std::size_t block_size = std::size_t{256} * 1024;
constexpr std::size_t buffer_size = block_size + page_max_size;

constexpr char partial_page_text[] = "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";
constexpr char read_error_text[] = "Lesefehler! Rest der Datei nicht untersucht.\n";
constexpr char not_a_page_text[] =
    "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
    "ltiger Ogg-Container!\n";

// A line is put together here and printed in one piece.
struct line_buffer {
  char text[160];
  std::size_t size;
};

void append(line_buffer& line, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(line.text + line.size, text, n);
  line.size += n;
}

void append_decimal(line_buffer& line, std::uint32_t value) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) line.text[line.size++] = digits[--n];
}

void append_hex8(line_buffer& line, std::uint32_t value) {  // as "%8.8X"
  for (int shift = 28; shift >= 0; shift -= 4) line.text[line.size++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
}

void print(const line_buffer& line, std::FILE* out) { std::fwrite(line.text, 1, line.size, out); }

}  // namespace

void check_pages(std::FILE* file, std::FILE* out) {
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[buffer_size]);
  unsigned char* const buf = buffer.get();
  std::int64_t buffer_offset = 0;  // file offset of buf[0]
  std::size_t begin = 0;           // the current page starts at buf[begin]
  std::size_t end = 0;             // bytes read so far end at buf[end]
  bool file_ended = false;         // nothing more to read: end of file or failed read
  bool read_failed = false;
  std::uint32_t page_number = 1;

  // True once `need` bytes from the page start are in the buffer; false when
  // the file ends (or fails) before that.
  auto have = [&](std::size_t need) {
    while (end - begin < need && !file_ended) {
      if (buffer_size - end < block_size) {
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

  for (;; ++page_number) {
    line_buffer line{{}, 0};
    if (!have(page_fixed_header_size) && end - begin < 5) {
      // Too little left to be taken for a page: the walk ends quietly, unless
      // it ends because the file could not be read.
      if (read_failed) append(line, read_error_text);
      print(line, out);
      return;
    }
    append(line, "... Page ");
    append_decimal(line, page_number);
    append(line, ": ");

    if (std::memcmp(buf + begin, "OggS", 4) != 0) {
      append(line, not_a_page_text);
      print(line, out);
      return;
    }
    bool whole = end - begin >= page_fixed_header_size;
    std::size_t header_size = 0;
    std::size_t page_size = 0;
    if (whole) {
      header_size = page_fixed_header_size + buf[begin + page_segment_count_offset];
      whole = have(header_size);
    }
    if (whole) {
      page_size = header_size;
      for (const unsigned char* lacing = buf + begin + page_fixed_header_size; lacing != buf + begin + header_size;
           ++lacing)
        page_size += *lacing;
      whole = have(page_size);
    }
    if (!whole) {
      append(line, read_failed ? read_error_text : partial_page_text);
      print(line, out);
      return;
    }

    unsigned char* const page = buf + begin;
    const std::uint32_t stored = load_le32(page + page_crc_offset);
    page_view view{page, static_cast<std::int32_t>(header_size), page + header_size,
                   static_cast<std::int32_t>(page_size - header_size)};
    write_page_crc(&view);
    const std::uint32_t computed = load_le32(page + page_crc_offset);

    append(line, "chksum=");
    append_hex8(line, stored);
    if (stored == computed) {
      append(line, " OK\n");
    } else if (write_at(file, buffer_offset + static_cast<std::int64_t>(begin) + page_crc_offset,
                        page + page_crc_offset, 4)) {
      append(line, " corrected to ");
      append_hex8(line, computed);
      append(line, "\n");
    } else {
      append(line, " falsch, Korrektur auf ");
      append_hex8(line, computed);
      append(line, " fehlgeschlagen!\n");
    }
    print(line, out);
    begin += page_size;
  }
}
