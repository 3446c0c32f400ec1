// SPDX-License-Identifier: MIT
#include "reference_walk.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "crc_table.h"

namespace {

// Goes through an Ogg file from offset 0, takes each page's checksum anew and overwrites a stored
// one that differs, in place. reference_walk keeps the offset and ends at the first stretch that
// is no whole page. Only on a wrong checksum does it ask cut_by_another, which tries page_at and
// checksum_of at the offsets inside that page; a hit ends the walk with nothing written there.
// They all move the one stream's position, so the walk seeks from its own offset before each page
// and each correction.
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const char* const partial_page = "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";

// Takes the page by value, so zeroing bytes 22 to 25 leaves the caller's stored checksum to
// compare with. The page needs at least 26 bytes; page_at gives 27 or more, or none.
std::uint32_t checksum_of(std::vector<unsigned char> page) {
  std::memset(page.data() + 22, 0, 4);
  std::uint32_t crc = 0;
  for (const unsigned char b : page) crc = (crc << 8) ^ crc_table[(crc >> 24) ^ b];
  return crc;
}

// The page at `offset`, whole, or nothing.
std::vector<unsigned char> page_at(std::FILE* file, std::int64_t offset) {
  std::vector<unsigned char> header(27 + 255);
  fseeko(file, offset, SEEK_SET);
  if (std::fread(header.data(), 1, 27, file) < 27 || std::memcmp(header.data(), "OggS", 4) != 0) return {};
  if (std::fread(header.data() + 27, 1, header[26], file) < header[26]) return {};
  std::size_t size = 27;
  // Each table entry counts for itself and for its body bytes: lacing values 10 and 20 give 27 +
  // 11 + 21 = 59.
  for (int i = 0; i < header[26]; ++i) size += header[27 + i] + 1U;
  std::vector<unsigned char> page(size);
  fseeko(file, offset, SEEK_SET);
  if (std::fread(page.data(), 1, size, file) < size) return {};
  return page;
}

// Whether a whole page with a right checksum begins inside the wrong page
// of `size` bytes at `offset`: it is then cut. Not asked where a page starts
// right after it, or the file ends there.
bool cut_by_another(std::FILE* file, std::int64_t offset, std::size_t size) {
  unsigned char after[4] = {};
  fseeko(file, offset + static_cast<std::int64_t>(size), SEEK_SET);
  const std::size_t got = std::fread(after, 1, 4, file);
  bool cut = false;
  if (got != 0 && (got < 4 || std::memcmp(after, "OggS", 4) != 0)) {
    for (std::size_t k = 1; k < size && !cut; ++k) {
      const std::vector<unsigned char> inner = page_at(file, offset + static_cast<std::int64_t>(k));
      cut = !inner.empty() && checksum_of(inner) == le32(inner.data() + 22);
    }
  }
  // The tries may run past the end of the file; an error flag left set would fail the caller's
  // ferror test after its write.
  std::clearerr(file);
  return cut;
}
const char* const read_error = "Lesefehler! Rest der Datei nicht untersucht.\n";

}  // namespace

bool reference_walk(std::FILE* file, std::FILE* out) {
  bool wrote = false;
  std::vector<unsigned char> buffer(65536);
  unsigned char* const buf = buffer.data();
  std::int64_t offset = 0;
  std::uint32_t page_number = 1;
  while (std::feof(file) == 0) {
    fseeko(file, offset, SEEK_SET);
    std::memset(buf, 0, buffer.size());
    const std::size_t got = std::fread(buf, 1, 27, file);
    // Up to four bytes at the end are passed over without a line: the short read has set the end
    // flag, which the loop's condition then sees.
    if (got < 5) {
      if (std::ferror(file) == 0) continue;  // the end of the file: the loop ends
      std::fputs(read_error, out);
      return wrote;
    }
    std::fprintf(out, "... Page %u: ", page_number);
    if (std::memcmp(buf, "OggS", 4) != 0) {
      std::fputs(
          "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
          "ltiger Ogg-Container!\n",
          out);
      return wrote;
    }
    if (got < 27) {
      std::fputs(std::ferror(file) != 0 ? read_error : partial_page, out);
      return wrote;
    }
    const std::uint32_t stored = le32(buf + 22);
    std::size_t page_size = 27;
    for (int i = 0; i < buf[26]; ++i) {
      const int lacing = std::fgetc(file);
      if (lacing == EOF) {
        std::fputs(std::ferror(file) != 0 ? read_error : partial_page, out);
        return wrote;
      }
      page_size += static_cast<std::size_t>(lacing) + 1;
    }
    fseeko(file, offset, SEEK_SET);
    std::memset(buf, 0, buffer.size());
    if (std::fread(buf, 1, page_size, file) < page_size) {
      std::fputs(std::ferror(file) != 0 ? read_error : partial_page, out);
      return wrote;
    }
    std::memset(buf + 22, 0, 4);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page_size; ++i) crc = (crc << 8) ^ crc_table[(crc >> 24) ^ buf[i]];
    if (stored != crc && cut_by_another(file, offset, page_size)) {
      std::fputs(partial_page, out);
      return wrote;
    }
    if (stored == crc) {
      std::fprintf(out, "chksum=%8.8X OK\n", stored);
    } else {
      // Lowest byte first, as le32 reads it: 0x12345678 goes out as 78 56 34 12.
      const unsigned char bytes[4] = {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                                      static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
      // C asks for a seek between reading and writing one stream; the flush brings a failed write
      // to light before the line is printed.
      const bool written = fseeko(file, offset + 22, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4 &&
                           std::fflush(file) == 0 && std::ferror(file) == 0;
      if (written) {
        wrote = true;
        std::fprintf(out, "chksum=%8.8X corrected to %8.8X\n", stored, crc);
      } else {
        std::fprintf(out, "chksum=%8.8X falsch, Korrektur auf %8.8X fehlgeschlagen!\n", stored, crc);
        // An error flag left set here would make a later short read count as a read error.
        std::clearerr(file);
      }
    }
    ++page_number;
    offset += static_cast<std::int64_t>(page_size);
  }
  return wrote;
}
