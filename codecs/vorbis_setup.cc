// SPDX-License-Identifier: MIT
#include "vorbis_setup.h"

#include <array>

namespace {

// What the floors and residues refer to of each codebook.
struct codebook_facts {
  std::uint32_t dimensions;
  std::uint32_t entries;
  std::uint32_t lookup;
};
struct setup {
  bit_reader bits;
  std::uint32_t channels;
  std::array<codebook_facts, 256> books;
  std::uint32_t book_count;
  std::uint32_t floor_count;
  std::uint32_t residue_count;
  std::uint32_t mapping_count;
};

constexpr const char* books_field = "Zahl der Codebuecher";
constexpr const char* sync_field = "Codebuch: Synchronmuster";
constexpr const char* dimensions_field = "Codebuch: Dimensionen";
constexpr const char* entries_field = "Codebuch: Eintraege";
constexpr const char* lengths_field = "Codebuch: Laengen";
constexpr const char* lookup_field = "Codebuch: Lookup-Typ";
constexpr const char* values_field = "Codebuch: Werte";
constexpr const char* times_field = "Zeitbereich-Platzhalter";
constexpr const char* floor_type_field = "Floor: Typ";
constexpr const char* floor0_field = "Floor 0";
constexpr const char* floor1_partitions_field = "Floor 1: Partitionen";
constexpr const char* floor1_classes_field = "Floor 1: Klassen";
constexpr const char* floor1_list_field = "Floor 1: X-Liste";
constexpr const char* residue_type_field = "Residue: Typ";
constexpr const char* residue_field = "Residue";
constexpr const char* residue_books_field = "Residue: Codebuecher";
constexpr const char* mapping_type_field = "Mapping: Typ";
constexpr const char* mapping_field = "Mapping";
constexpr const char* coupling_field = "Mapping: Kopplung";
constexpr const char* mode_field = "Modus";
constexpr const char* framing_field = "Framing-Bit";
constexpr const char* rest_field = "Rest nach dem Framing-Bit";
constexpr const char* prefix_field = "Kennung";

// The codewords that entries take, in order, each the lowest of its length
// that is free: neither taken, nor a prefix of one taken, nor one of them a
// prefix of it. next[n] is the lowest free codeword of n bits, as a number;
// 2^n when none is left.
struct codeword_tree {
  std::array<std::uint64_t, 33> next{};
  std::uint32_t used = 0;
};

// Takes the codeword for an entry of `length` bits (1 to 32): false when no
// codeword of that length is free (the lengths ask for too many).
bool take_codeword(codeword_tree* tree, unsigned length) {
  std::uint64_t taken = tree->next[length];
  if (taken >> length != 0) return false;
  // Shorter lengths: a free codeword that is a prefix of the one taken is
  // free no more; the next free of that length is the one after it, or,
  // where that one is a prefix too, the first below the next free one of a
  // length shorter still.
  for (unsigned n = length; n > 0; --n) {
    if ((tree->next[n] & 1) != 0) {
      tree->next[n] = n == 1 ? tree->next[1] + 1 : tree->next[n - 1] << 1;
      break;
    }
    ++tree->next[n];
  }
  // Longer lengths whose next free codeword lay below the one taken: it now
  // lies below the next free one of the length above it.
  for (unsigned n = length + 1; n <= 32; ++n) {
    if (tree->next[n] >> 1 != taken) break;
    taken = tree->next[n];
    tree->next[n] = tree->next[n - 1] << 1;
  }
  ++tree->used;
  return true;
}

// Whether every codeword is taken: the tree is full. A codebook of one used
// entry (or none) needs no full tree.
bool tree_full(const codeword_tree& tree) {
  if (tree.used <= 1) return true;
  for (unsigned n = 1; n <= 32; ++n) {
    if ((tree.next[n] & ((std::uint64_t{1} << n) - 1)) != 0) return false;
  }
  return true;
}

bool read_unordered_lengths(setup* s, std::uint32_t entries, codeword_tree* tree) {
  bit_reader* r = &s->bits;
  const bool sparse = read_bits(r, 1, lengths_field) != 0;
  for (std::uint32_t i = 0; i < entries && reading_whole(*r); ++i) {
    if (sparse && read_bits(r, 1, lengths_field) == 0) continue;
    const unsigned length = read_bits(r, 5, lengths_field) + 1;
    if (!holds(r, take_codeword(tree, length), lengths_field)) return false;
  }
  return reading_whole(*r);
}

bool read_ordered_lengths(setup* s, std::uint32_t entries, codeword_tree* tree) {
  bit_reader* r = &s->bits;
  unsigned length = read_bits(r, 5, lengths_field) + 1;
  std::uint32_t entry = 0;
  while (entry < entries && reading_whole(*r)) {
    const std::uint32_t number = read_bits(r, bits_of(entries - entry), lengths_field);
    if (!holds(r, length <= 32 && number <= entries - entry, lengths_field)) return false;
    for (std::uint32_t i = 0; i < number; ++i) {
      if (!holds(r, take_codeword(tree, length), lengths_field)) return false;
    }
    entry += number;
    ++length;
  }
  return reading_whole(*r);
}

// The greatest whole number whose `dimensions`-th power is at most
// `entries` (1 or more).
std::uint32_t lookup1_values(std::uint32_t entries, std::uint32_t dimensions) {
  const auto power_fits = [&](std::uint64_t base) {
    std::uint64_t power = 1;
    for (std::uint32_t i = 0; i < dimensions; ++i) {
      power *= base;
      if (power > entries) return false;
    }
    return true;
  };
  std::uint64_t low = 1;                                         // fits
  std::uint64_t high = static_cast<std::uint64_t>(entries) + 1;  // does not
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    (power_fits(middle) ? low : high) = middle;
  }
  return static_cast<std::uint32_t>(low);
}

bool read_lookup(setup* s, const codebook_facts& book) {
  bit_reader* r = &s->bits;
  if (book.lookup == 0) return true;
  if (!holds(r, book.lookup <= 2, lookup_field)) return false;
  skip_bits(r, 64, values_field);  // the least value and the step, as floats
  const unsigned value_bits = read_bits(r, 4, values_field) + 1;
  skip_bits(r, 1, values_field);  // whether the values add up
  const std::uint64_t values = book.lookup == 1 ? lookup1_values(book.entries, book.dimensions)
                                                : static_cast<std::uint64_t>(book.entries) * book.dimensions;
  skip_bits(r, values * value_bits, values_field);
  return reading_whole(*r);
}

bool read_codebook(setup* s, codebook_facts* book) {
  bit_reader* r = &s->bits;
  if (!holds(r, read_bits(r, 24, sync_field) == 0x564342, sync_field)) return false;
  book->dimensions = read_bits(r, 16, dimensions_field);
  if (!holds(r, book->dimensions > 0, dimensions_field)) return false;
  book->entries = read_bits(r, 24, entries_field);
  if (!holds(r, book->entries > 0, entries_field)) return false;
  // A decoder multiplies the two: together they stay within 24 bits.
  if (!holds(r, bits_of(book->dimensions) + bits_of(book->entries) <= 24, dimensions_field)) return false;
  codeword_tree tree;
  const bool ordered = read_bits(r, 1, lengths_field) != 0;
  if (!(ordered ? read_ordered_lengths(s, book->entries, &tree) : read_unordered_lengths(s, book->entries, &tree)))
    return false;
  if (!holds(r, tree_full(tree), lengths_field)) return false;
  book->lookup = read_bits(r, 4, lookup_field);
  return read_lookup(s, *book);
}

bool read_codebooks(setup* s) {
  s->book_count = read_bits(&s->bits, 8, books_field) + 1;
  for (std::uint32_t i = 0; i < s->book_count; ++i) {
    if (!read_codebook(s, &s->books[i])) return false;
  }
  return true;
}

bool read_times(setup* s) {
  bit_reader* r = &s->bits;
  const std::uint32_t count = read_bits(r, 6, times_field) + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!holds(r, read_bits(r, 16, times_field) == 0, times_field)) return false;
  }
  return reading_whole(*r);
}

// A codebook number that a floor or residue gives: one there is, holding
// values where `with_values`.
bool book_fits(const setup& s, std::uint32_t book, bool with_values) {
  return book < s.book_count && (!with_values || s.books[book].lookup != 0);
}

bool read_floor0(setup* s) {
  bit_reader* r = &s->bits;
  const std::uint32_t order = read_bits(r, 8, floor0_field);
  const std::uint32_t rate = read_bits(r, 16, floor0_field);
  const std::uint32_t bark_map_size = read_bits(r, 16, floor0_field);
  skip_bits(r, 6 + 8, floor0_field);  // amplitude bits and offset
  if (!holds(r, order > 0 && rate > 0 && bark_map_size > 0, floor0_field)) return false;
  const std::uint32_t books = read_bits(r, 4, floor0_field) + 1;
  for (std::uint32_t i = 0; i < books; ++i) {
    const std::uint32_t book = read_bits(r, 8, floor0_field);
    if (!holds(r, book_fits(*s, book, true), floor0_field)) return false;
  }
  return reading_whole(*r);
}

// The classes of a floor 1: each class's dimensions into `dimensions`.
bool read_floor1_classes(setup* s, std::uint32_t classes, std::array<std::uint32_t, 16>* dimensions) {
  bit_reader* r = &s->bits;
  for (std::uint32_t c = 0; c < classes; ++c) {
    (*dimensions)[c] = read_bits(r, 3, floor1_classes_field) + 1;
    const std::uint32_t subclasses = read_bits(r, 2, floor1_classes_field);
    if (subclasses != 0 && !holds(r, book_fits(*s, read_bits(r, 8, floor1_classes_field), false), floor1_classes_field))
      return false;
    for (std::uint32_t i = 0; i < (1u << subclasses); ++i) {
      // The number is the book's plus 1; 0 is none.
      const std::uint32_t book = read_bits(r, 8, floor1_classes_field);
      if (!holds(r, book == 0 || book_fits(*s, book - 1, false), floor1_classes_field)) return false;
    }
  }
  return reading_whole(*r);
}

bool read_floor1(setup* s) {
  bit_reader* r = &s->bits;
  const std::uint32_t partitions = read_bits(r, 5, floor1_partitions_field);
  std::array<std::uint32_t, 31> partition_class{};
  std::uint32_t classes = 0;
  for (std::uint32_t i = 0; i < partitions; ++i) {
    partition_class[i] = read_bits(r, 4, floor1_partitions_field);
    if (partition_class[i] + 1 > classes) classes = partition_class[i] + 1;
  }
  std::array<std::uint32_t, 16> dimensions{};
  if (!reading_whole(*r) || !read_floor1_classes(s, classes, &dimensions)) return false;
  skip_bits(r, 2, floor1_list_field);  // the multiplier
  const unsigned range_bits = read_bits(r, 4, floor1_list_field);
  // The X list: 0 and 2^range_bits, then the partitions' values; at most
  // 65 in all, no two the same.
  std::array<std::uint32_t, 65> xs{};
  std::uint32_t count = 2;
  xs[1] = 1u << range_bits;
  for (std::uint32_t i = 0; i < partitions; ++i) {
    const std::uint32_t values = dimensions[partition_class[i]];
    if (!holds(r, count + values <= xs.size(), floor1_list_field)) return false;
    for (std::uint32_t v = 0; v < values; ++v) xs[count++] = read_bits(r, range_bits, floor1_list_field);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::uint32_t j = i + 1; j < count; ++j) {
      if (!holds(r, xs[i] != xs[j], floor1_list_field)) return false;
    }
  }
  return reading_whole(*r);
}

bool read_floors(setup* s) {
  bit_reader* r = &s->bits;
  s->floor_count = read_bits(r, 6, floor_type_field) + 1;
  for (std::uint32_t i = 0; i < s->floor_count; ++i) {
    const std::uint32_t type = read_bits(r, 16, floor_type_field);
    if (!holds(r, type <= 1, floor_type_field)) return false;
    if (!(type == 0 ? read_floor0(s) : read_floor1(s))) return false;
  }
  return true;
}

bool read_residue(setup* s) {
  bit_reader* r = &s->bits;
  skip_bits(r, 24 + 24 + 24, residue_field);  // begin, end, partition size
  const std::uint32_t classifications = read_bits(r, 6, residue_field) + 1;
  const std::uint32_t classbook = read_bits(r, 8, residue_field);
  if (!holds(r, book_fits(*s, classbook, false), residue_field)) return false;
  // The classbook's entries name the classifications of `dimensions`
  // partitions at once: it needs at least classifications^dimensions.
  std::uint64_t needed = 1;
  for (std::uint32_t i = 0; i < s->books[classbook].dimensions && needed <= s->books[classbook].entries; ++i)
    needed *= classifications;
  if (!holds(r, needed <= s->books[classbook].entries, residue_field)) return false;
  std::array<std::uint32_t, 64> cascade{};
  for (std::uint32_t i = 0; i < classifications; ++i) {
    cascade[i] = read_bits(r, 3, residue_field);
    if (read_bits(r, 1, residue_field) != 0) cascade[i] |= read_bits(r, 5, residue_field) << 3;
  }
  for (std::uint32_t i = 0; i < classifications; ++i) {
    for (unsigned stage = 0; stage < 8; ++stage) {
      if ((cascade[i] >> stage & 1) == 0) continue;
      if (!holds(r, book_fits(*s, read_bits(r, 8, residue_books_field), true), residue_books_field)) return false;
    }
  }
  return reading_whole(*r);
}

bool read_residues(setup* s) {
  bit_reader* r = &s->bits;
  s->residue_count = read_bits(r, 6, residue_type_field) + 1;
  for (std::uint32_t i = 0; i < s->residue_count; ++i) {
    if (!holds(r, read_bits(r, 16, residue_type_field) <= 2, residue_type_field)) return false;
    if (!read_residue(s)) return false;
  }
  return true;
}

bool read_coupling(setup* s) {
  bit_reader* r = &s->bits;
  const std::uint32_t steps = read_bits(r, 8, coupling_field) + 1;
  const unsigned channel_bits = bits_of(s->channels - 1);
  for (std::uint32_t i = 0; i < steps; ++i) {
    const std::uint32_t magnitude = read_bits(r, channel_bits, coupling_field);
    const std::uint32_t angle = read_bits(r, channel_bits, coupling_field);
    if (!holds(r, magnitude != angle && magnitude < s->channels && angle < s->channels, coupling_field)) return false;
  }
  return reading_whole(*r);
}

bool read_mapping(setup* s) {
  bit_reader* r = &s->bits;
  const std::uint32_t submaps = read_bits(r, 1, mapping_field) != 0 ? read_bits(r, 4, mapping_field) + 1 : 1;
  if (read_bits(r, 1, coupling_field) != 0 && !read_coupling(s)) return false;
  if (!holds(r, read_bits(r, 2, mapping_field) == 0, mapping_field)) return false;  // reserved
  for (std::uint32_t c = 0; c < s->channels && submaps > 1; ++c) {
    if (!holds(r, read_bits(r, 4, mapping_field) < submaps, mapping_field)) return false;
  }
  for (std::uint32_t i = 0; i < submaps; ++i) {
    skip_bits(r, 8, mapping_field);  // a time-domain placeholder
    if (!holds(r, read_bits(r, 8, mapping_field) < s->floor_count, mapping_field)) return false;
    if (!holds(r, read_bits(r, 8, mapping_field) < s->residue_count, mapping_field)) return false;
  }
  return reading_whole(*r);
}

bool read_mappings(setup* s) {
  bit_reader* r = &s->bits;
  s->mapping_count = read_bits(r, 6, mapping_type_field) + 1;
  for (std::uint32_t i = 0; i < s->mapping_count; ++i) {
    if (!holds(r, read_bits(r, 16, mapping_type_field) == 0, mapping_type_field)) return false;
    if (!read_mapping(s)) return false;
  }
  return true;
}

bool read_modes(setup* s) {
  bit_reader* r = &s->bits;
  const std::uint32_t count = read_bits(r, 6, mode_field) + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    skip_bits(r, 1, mode_field);  // the block flag
    const std::uint32_t window = read_bits(r, 16, mode_field);
    const std::uint32_t transform = read_bits(r, 16, mode_field);
    const std::uint32_t mapping = read_bits(r, 8, mode_field);
    if (!holds(r, window == 0 && transform == 0 && mapping < s->mapping_count, mode_field)) return false;
  }
  return reading_whole(*r);
}

bool read_prefix(bit_reader* r) {
  constexpr unsigned char prefix[7] = {0x05, 'v', 'o', 'r', 'b', 'i', 's'};
  for (const unsigned char c : prefix) {
    if (!holds(r, read_bits(r, 8, prefix_field) == c, prefix_field)) return false;
  }
  return true;
}

}  // namespace

bit_reader read_vorbis_setup(const unsigned char* packet, std::size_t size, std::uint32_t channels,
                             std::size_t asked_at, unsigned asked_bit) {
  setup s{};
  s.bits.data = packet;
  s.bits.size = size;
  s.bits.low_bit_first = true;
  if (asked_at < size) s.bits.asked = reading_position(s.bits, asked_at, asked_bit);
  s.channels = channels;
  bit_reader* r = &s.bits;
  if (!holds(r, channels > 0, mapping_field)) return s.bits;
  if (!read_prefix(r) || !read_codebooks(&s) || !read_times(&s) || !read_floors(&s) || !read_residues(&s) ||
      !read_mappings(&s) || !read_modes(&s))
    return s.bits;
  if (!holds(r, read_bits(r, 1, framing_field) == 1, framing_field)) return s.bits;
  // Only the last byte's unused bits may follow.
  const std::uint64_t used = (r->bit + 7) / 8;
  if (holds(r, used == size, rest_field)) skip_bits(r, used * 8 - r->bit, rest_field);
  if (r->asked < static_cast<std::uint64_t>(size) * 8 && r->asked >= r->bit) r->asked_field = rest_field;
  return s.bits;
}
