// SPDX-License-Identifier: MIT
#include "ogg_pages.h"

#include <cstdio>

#include "crc_table.h"

namespace {

// Takes the running value in and gives it back, so a checksum can be worked out in pieces. The
// highest bit goes first, and nothing is inverted at the start or the end.
std::uint32_t crc_of(std::uint32_t crc, const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    crc = (crc << 8) ^ crc_table[(crc >> 24) ^ static_cast<unsigned char>(bytes[i])];
  return crc;
}

void put_le32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::uint32_t reference_crc(const std::string& bytes) { return crc_of(0, bytes.data(), bytes.size()); }

// The checksum covers the whole page with its own four bytes, 22 to 25, counted as zero. Feeding
// zeros in their place leaves `file` untouched. `size` must be at least 26, or the last length
// wraps.
std::uint32_t right_crc(const std::string& file, std::size_t offset, std::size_t size) {
  const char* page = file.data() + offset;
  constexpr char zeros[4] = {};
  std::uint32_t crc = crc_of(0, page, 22);
  crc = crc_of(crc, zeros, 4);
  return crc_of(crc, page + 26, size - 26);
}

// The same arguments give the same bytes, so a test can make a page again to compare. At most 255
// lacing values, each from 0 to 255, fit the single bytes that hold them.
std::string make_page(const std::vector<int>& lacing, std::uint32_t serial, std::uint32_t sequence, std::uint32_t seed,
                      std::uint64_t granule) {
  std::string page = "OggS";
  page.append(23, '\0');
  page[5] = sequence == 0 ? 2 : 0;  // header type: first page of its stream
  put_le32(page, 6, static_cast<std::uint32_t>(granule));
  put_le32(page, 10, static_cast<std::uint32_t>(granule >> 32));
  put_le32(page, 14, serial);
  put_le32(page, 18, sequence);
  page[26] = static_cast<char>(lacing.size());
  std::size_t body = 0;
  for (const int v : lacing) {
    page.push_back(static_cast<char>(v));
    body += static_cast<std::size_t>(v);
  }
  // Fills the body with numbers that follow from seed and sequence, so that pages of one stream
  // differ in their bodies too.
  std::uint32_t state = seed * 2654435761u + sequence + 1;
  for (std::size_t i = 0; i < body; ++i) {
    state = state * 1664525u + 1013904223u;
    page.push_back(static_cast<char>(state >> 24));
  }
  // Comes last, as it covers all the rest; the field still holds the zeros it must count as.
  put_le32(page, 22, reference_crc(page));
  return page;
}

std::string last_of_stream(std::string page) {
  page[5] = static_cast<char>(page[5] | 0x04);
  // The header type is part of what the checksum covers, so the flag change calls for a new one.
  put_le32(page, 22, right_crc(page, 0, page.size()));
  return page;
}

// The lacing values that make a page of exactly `size` bytes, which must be from 27 to 65307. Each
// value costs one byte in the header besides the up to 255 it stands for, hence 256. For 300: n =
// (273 + 255) / 256 = 2, and the last value is 300 - 27 - 2 - 255 = 16.
std::vector<int> lacing_of_size(std::size_t size) {
  const std::size_t n = (size - 27 + 255) / 256;
  std::vector<int> lacing(n, 255);
  if (n > 0) lacing.back() = static_cast<int>(size - 27 - n - 255 * (n - 1));
  return lacing;
}

std::string page_of_size(std::size_t size, std::uint32_t serial, std::uint32_t sequence, std::uint32_t seed) {
  return make_page(lacing_of_size(size), serial, sequence, seed);
}

// `byte` is 0 to 3 within the checksum. The XOR with a value that is not 0 always changes it, and
// doing it twice restores it, so a byte listed twice in the overload below is left right.
std::string spoil_checksum(std::string page, int byte) {
  page[22 + static_cast<std::size_t>(byte)] = static_cast<char>(page[22 + static_cast<std::size_t>(byte)] ^ 0x5A);
  return page;
}

std::string spoil_checksum(std::string page, std::initializer_list<int> bytes) {
  for (const int byte : bytes) page = spoil_checksum(page, byte);
  return page;
}

// Stops where whole_pages does: pages after the first break keep their checksums. Writing the
// checksums moves no page, so the spans stay valid.
std::string with_right_checksums(std::string file) {
  for (const page_span& p : whole_pages(file)) put_le32(file, p.start + 22, right_crc(file, p.start, p.size));
  return file;
}

std::uint32_t stored_crc(const std::string& file, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(file[offset + 22 + static_cast<std::size_t>(i)]);
  return v;
}

// Stops at the first place that is not a complete page, and checks no checksum. Each length is
// tested before the bytes it covers are read; `at` never passes the file's size, so the
// subtractions cannot wrap.
std::vector<page_span> whole_pages(const std::string& file) {
  std::vector<page_span> pages;
  std::size_t at = 0;
  while (file.size() - at >= 27 && file.compare(at, 4, "OggS") == 0) {
    const std::size_t n = static_cast<unsigned char>(file[at + 26]);
    if (file.size() - at < 27 + n) break;
    std::size_t size = 27 + n;
    for (std::size_t i = 0; i < n; ++i) size += static_cast<unsigned char>(file[at + 27 + i]);
    if (file.size() - at < size) break;
    pages.push_back({at, size});
    at += size;
  }
  return pages;
}

namespace {

// The size of the whole page at `at`, or 0.
std::size_t page_size_at(const std::string& file, std::size_t at) {
  if (file.size() - at < 27 || file.compare(at, 4, "OggS") != 0) return 0;
  const std::size_t n = static_cast<unsigned char>(file[at + 26]);
  if (file.size() - at < 27 + n) return 0;
  std::size_t size = 27 + n;
  for (std::size_t i = 0; i < n; ++i) size += static_cast<unsigned char>(file[at + 27 + i]);
  return file.size() - at < size ? 0 : size;
}

}  // namespace

std::vector<page_span> pages_mended(const std::string& file) {
  std::vector<page_span> pages = whole_pages(file);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const page_span& p = pages[k];
    const std::size_t after = p.start + p.size;
    const bool page_after = after == file.size() || file.compare(after, 4, "OggS") == 0;
    // A page is doubted only when its checksum is wrong and neither another page nor the end of
    // the file follows it: its lengths may then be what is damaged.
    if (page_after || stored_crc(file, p.start) == right_crc(file, p.start, p.size)) continue;
    for (std::size_t inside = p.start + 1; inside < after; ++inside) {
      const std::size_t size = page_size_at(file, inside);
      // A page with a right checksum inside the doubted one shows that its lengths reach too far.
      // The list is cut before page k, so the doubted page and those after it are left out.
      if (size != 0 && stored_crc(file, inside) == right_crc(file, inside, size)) {
        pages.resize(k);
        return pages;
      }
    }
  }
  return pages;
}

std::string hex8(std::uint32_t value) {
  // Eight digits and the closing null; 0x1A2B gives "00001A2B".
  char text[9];
  std::snprintf(text, sizeof text, "%8.8X", value);
  return text;
}
