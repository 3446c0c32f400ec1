// SPDX-License-Identifier: MIT
// Writes Ogg-shaped test data for the benchmarks: valid pages laid out like
// those of a Vorbis stream (a header, a segment table of 17 to 19 lacing
// values of 255 and a last one below 255, about 4.6 KiB in all) with
// pseudo-random bodies. The same seed gives the same bytes.
//
//   make_ogg_pages [options] SIZE FILE            pages filling exactly SIZE bytes
//   make_ogg_pages [options] --files N SIZE DIR   N files of about SIZE bytes each
//   make_ogg_pages [--first N] --spoil FILE       make every checksum in FILE wrong,
//                                                 or those of its first N pages
//   make_ogg_pages --renumber FILE                add 1 to every page's sequence number
//   make_ogg_pages --damage FILE                  change the last byte of every page
//                                                 (two bits), as damage would; both
//                                                 leave the checksums stale
//
//   --wrong       store every checksum wrong: the right one with all bits inverted
//   --streams N   interleave the pages of N logical streams (default 1)
//   --seed N      seed of the pseudo-random layout and bodies (default 1)
//
// SIZE is a number of bytes, optionally followed by K, M or G (powers of 1024).
// --spoil rewrites, in place, each checksum that is not yet the inverted right
// one, so it turns a file whose checksums have been repaired back into the one
// --wrong made, and leaves that one untouched.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crc.h"
#include "page_view.h"
#include "stream_io.h"

namespace {

// splitmix64: small, fast and good enough for test bytes.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  std::uint64_t between(std::uint64_t lo, std::uint64_t hi) { return lo + next() % (hi - lo + 1); }

 private:
  std::uint64_t state_;
};

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct options {
  bool wrong = false;
  std::uint32_t streams = 1;
  std::uint64_t seed = 1;
};

// The segment count a page of `size` bytes gets: as many lacing values of 255
// as fit, then one below 255 (the page's last packet ends on it). A size of
// 27 + 256 * n leaves no room for that last value: then all n are 255.
std::uint32_t segment_count(std::uint64_t size) {
  return static_cast<std::uint32_t>((size - page_fixed_header_size + 255) / 256);
}

constexpr std::size_t full_segment = 255;  // a lacing value that continues the packet
constexpr std::uint64_t largest_typical_page = page_fixed_header_size + 20 + 19 * 255 + 254;

// Page sizes adding up to exactly `total` bytes (at least one bare header).
std::vector<std::uint32_t> plan_pages(std::uint64_t total, random_source& random) {
  std::vector<std::uint32_t> sizes;
  std::uint64_t left = total;
  while (left > 2 * largest_typical_page) {
    const std::uint64_t full = random.between(17, 19);
    const std::uint64_t size = page_fixed_header_size + full + 1 + full * 255 + random.between(0, 254);
    sizes.push_back(static_cast<std::uint32_t>(size));
    left -= size;
  }
  // The rest in one or two pages, each below the largest typical one.
  if (left > largest_typical_page) {
    sizes.push_back(static_cast<std::uint32_t>(left / 2));
    left -= left / 2;
  }
  sizes.push_back(static_cast<std::uint32_t>(left));
  return sizes;
}

void store_le64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct stream_state {
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::uint64_t granule = 0;
  bool packet_open = false;  // the last page ended inside a packet
};

// Writes pages filling exactly `total` bytes to `out`.
bool write_pages(std::FILE* out, std::uint64_t total, const options& opt, random_source& random) {
  const std::vector<std::uint32_t> sizes = plan_pages(total, random);
  const std::size_t stream_count = std::min<std::size_t>(opt.streams, sizes.size());
  std::vector<stream_state> streams(stream_count);
  for (stream_state& s : streams) s.serial = static_cast<std::uint32_t>(random.next());

  std::vector<unsigned char> page(page_max_size + 8);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::size_t size = sizes[i];
    stream_state& stream = streams[i % stream_count];
    const std::uint32_t segments = segment_count(size);
    const std::size_t body_size = size - page_fixed_header_size - segments;
    const bool packet_ends = segments > 0 && body_size < full_segment * segments;

    unsigned char* const p = page.data();
    std::memcpy(p, "OggS", 4);
    p[4] = 0;  // version
    p[5] = static_cast<unsigned char>((stream.packet_open ? 0x01 : 0) | (i < stream_count ? 0x02 : 0) |
                                      (i + stream_count >= sizes.size() ? 0x04 : 0));
    if (packet_ends) stream.granule += body_size * 3;
    store_le64(p + 6, packet_ends ? stream.granule : ~std::uint64_t{0});
    store_le32(p + 14, stream.serial);
    store_le32(p + 18, stream.sequence++);
    store_le32(p + page_crc_offset, 0);
    p[page_segment_count_offset] = static_cast<unsigned char>(segments);
    for (std::uint32_t k = 0; k < segments; ++k) p[page_fixed_header_size + k] = 255;
    if (packet_ends) {
      const std::size_t last = body_size - full_segment * (segments - 1);
      p[page_fixed_header_size + segments - 1] = static_cast<unsigned char>(last);
    }
    stream.packet_open = segments > 0 && !packet_ends;

    unsigned char* body = p + page_fixed_header_size + segments;
    for (std::size_t k = 0; k < body_size; k += 8) {
      const std::uint64_t r = random.next();
      std::memcpy(body + k, &r, 8);  // the buffer has room for the overhang
    }
    const std::uint32_t crc = crc_update(0, p, size);
    store_le32(p + page_crc_offset, opt.wrong ? ~crc : crc);
    if (std::fwrite(p, 1, size, out) != size) return false;
  }
  return true;
}

bool write_file(const std::string& name, std::uint64_t total, const options& opt, random_source& random) {
  const file_ptr out(std::fopen(name.c_str(), "wb"));
  if (!out) {
    std::fprintf(stderr, "make_ogg_pages: cannot create %s\n", name.c_str());
    return false;
  }
  std::setvbuf(out.get(), nullptr, _IOFBF, std::size_t{1} << 20);
  if (!write_pages(out.get(), total, opt, random) || std::fflush(out.get()) != 0) {
    std::fprintf(stderr, "make_ogg_pages: cannot write %s\n", name.c_str());
    return false;
  }
  return true;
}

bool write_files(const std::string& dir, std::uint64_t count, std::uint64_t size, const options& opt,
                 random_source& random) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "make_ogg_pages: cannot create %s\n", dir.c_str());
    return false;
  }
  const std::size_t width = std::max<std::size_t>(4, std::to_string(count - 1).size());
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    // Sizes spread over an eighth either side of the one asked for.
    const std::uint64_t file_size =
        std::max<std::uint64_t>(page_fixed_header_size, size - size / 8 + random.between(0, size / 4));
    if (!write_file(dir + "/" + number + ".ogg", file_size, opt, random)) return false;
  }
  return true;
}

// What --spoil, --renumber and --damage do to a page.
enum class page_change { spoil, renumber, damage };

// Changes every page of `name`, or its first `first_pages`. Pages are read
// in order through one stream; changed fields are written through another.
// --spoil gives a page its right checksum inverted; --renumber and --damage
// change a byte of the page, not its checksum.
bool change_file(const std::string& name, std::uint64_t first_pages, page_change change) {
  const file_ptr in(std::fopen(name.c_str(), "rb"));
  const file_ptr out(std::fopen(name.c_str(), "rb+"));
  if (!in || !out) {
    std::fprintf(stderr, "make_ogg_pages: cannot open %s for reading and writing\n", name.c_str());
    return false;
  }
  std::setvbuf(in.get(), nullptr, _IOFBF, std::size_t{1} << 20);
  std::vector<unsigned char> page(page_max_size);
  std::int64_t offset = 0;
  std::uint64_t pages = 0;
  std::uint64_t changed = 0;
  for (;;) {
    unsigned char* const p = page.data();
    const std::size_t got = std::fread(p, 1, page_fixed_header_size, in.get());
    if (got == 0 && std::feof(in.get()) != 0) break;
    if (got != static_cast<std::size_t>(page_fixed_header_size) || std::memcmp(p, "OggS", 4) != 0) {
      std::fprintf(stderr, "make_ogg_pages: %s: no whole page at offset %lld\n", name.c_str(),
                   static_cast<long long>(offset));
      return false;
    }
    const std::size_t segments = p[page_segment_count_offset];
    std::size_t size = page_fixed_header_size + segments;
    bool whole = std::fread(p + page_fixed_header_size, 1, segments, in.get()) == segments;
    if (whole) {
      for (std::size_t k = 0; k < segments; ++k) size += p[page_fixed_header_size + k];
      const std::size_t body_size = size - page_fixed_header_size - segments;
      whole = std::fread(p + page_fixed_header_size + segments, 1, body_size, in.get()) == body_size;
    }
    if (!whole) {
      std::fprintf(stderr, "make_ogg_pages: %s: page at offset %lld cut short\n", name.c_str(),
                   static_cast<long long>(offset));
      return false;
    }
    unsigned char field[4];
    std::size_t at = page_crc_offset;
    std::size_t field_size = 4;
    bool to_change = pages < first_pages;
    if (change == page_change::spoil) {
      const std::uint32_t wanted = ~page_checksum(p, size);
      to_change = to_change && load_le32(p + page_crc_offset) != wanted;
      store_le32(field, wanted);
    } else if (change == page_change::renumber) {
      at = 18;
      store_le32(field, load_le32(p + at) + 1);
    } else {
      at = size - 1;
      field_size = 1;
      field[0] = static_cast<unsigned char>(p[at] ^ 0x41);
    }
    if (to_change) {
      std::size_t touched = 0;
      if (!write_at(out.get(), offset + static_cast<std::int64_t>(at), field, field_size, &touched)) {
        std::fprintf(stderr, "make_ogg_pages: cannot write %s\n", name.c_str());
        return false;
      }
      ++changed;
    }
    ++pages;
    offset += static_cast<std::int64_t>(size);
  }
  std::printf("%s: %llu pages, %llu made wrong\n", name.c_str(), static_cast<unsigned long long>(pages),
              static_cast<unsigned long long>(changed));
  return true;
}

// "123", "64K", "1G": a size in bytes; 0 when it is not one.
std::uint64_t parse_size(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (~std::uint64_t{0} - 9) / 10) return 0;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return 0;
  if (i == text.size()) return value;
  if (i + 1 != text.size()) return 0;
  int shift = 0;
  switch (text[i]) {
    case 'K':
    case 'k':
      shift = 10;
      break;
    case 'M':
    case 'm':
      shift = 20;
      break;
    case 'G':
    case 'g':
      shift = 30;
      break;
    default:
      return 0;
  }
  if (value > (~std::uint64_t{0} >> shift)) return 0;
  return value << shift;
}

int usage() {
  std::fputs(
      "usage: make_ogg_pages [--wrong] [--streams N] [--seed N] SIZE FILE\n"
      "       make_ogg_pages [--wrong] [--streams N] [--seed N] --files N SIZE DIR\n"
      "       make_ogg_pages [--first N] --spoil FILE\n"
      "       make_ogg_pages --renumber FILE\n"
      "       make_ogg_pages --damage FILE\n"
      "SIZE in bytes, optionally with K, M or G; files are at least 27 bytes.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  options opt;
  std::uint64_t file_count = 0;
  bool many = false;
  std::string spoil;
  page_change change = page_change::spoil;
  std::uint64_t first_pages = ~std::uint64_t{0};
  std::vector<std::string_view> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--wrong") {
      opt.wrong = true;
    } else if (arg == "--streams" && has_value) {
      const std::uint64_t n = parse_size(argv[++i]);
      if (n == 0 || n > 1000) return usage();
      opt.streams = static_cast<std::uint32_t>(n);
    } else if (arg == "--seed" && has_value) {
      opt.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--files" && has_value) {
      file_count = parse_size(argv[++i]);
      many = true;
      if (file_count == 0) return usage();
    } else if (arg == "--first" && has_value) {
      first_pages = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--spoil" && has_value) {
      spoil = argv[++i];
    } else if ((arg == "--renumber" || arg == "--damage") && has_value) {
      spoil = argv[++i];
      change = arg == "--renumber" ? page_change::renumber : page_change::damage;
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      operands.push_back(arg);
    }
  }

  if (!spoil.empty()) {
    if (!operands.empty() || many) return usage();
    return change_file(spoil, first_pages, change) ? 0 : 1;
  }
  if (operands.size() != 2) return usage();
  const std::uint64_t size = parse_size(operands[0]);
  if (size < static_cast<std::uint64_t>(page_fixed_header_size)) return usage();
  random_source random(opt.seed);
  const std::string target(operands[1]);
  const bool ok = many ? write_files(target, file_count, size, opt, random) : write_file(target, size, opt, random);
  return ok ? 0 : 1;
}
