// SPDX-License-Identifier: MIT
#include "theora_setup.h"

#include <array>

namespace {

constexpr const char* prefix_field = "Kennung";
constexpr const char* loop_filter_field = "Loop-Filter-Grenzen";
constexpr const char* ac_scale_field = "AC-Skalierung";
constexpr const char* dc_scale_field = "DC-Skalierung";
constexpr const char* base_matrices_field = "Basismatrizen";
constexpr const char* ranges_field = "Quantisierungsbereiche";
constexpr const char* huffman_field = "Huffman-Tabellen";
constexpr const char* rest_field = "Rest nach den Huffman-Tabellen";

constexpr std::uint32_t most_base_matrices = 384;
constexpr unsigned huffman_trees = 80;
constexpr unsigned most_tokens = 32;
constexpr unsigned longest_codeword = 32;

bool read_prefix(bit_reader* r) {
  constexpr unsigned char prefix[7] = {0x82, 't', 'h', 'e', 'o', 'r', 'a'};
  for (const unsigned char c : prefix) {
    if (!holds(r, read_bits(r, 8, prefix_field) == c, prefix_field)) return false;
  }
  return true;
}

// 64 values of `bits` bits each, for each quantisation index.
void skip_table(bit_reader* r, unsigned bits, const char* field) { skip_bits(r, std::uint64_t{64} * bits, field); }

// The ranges of one of the six: from quantisation index 0 to 63, sizes
// that add up to 63 exactly, each end given a base matrix.
bool read_ranges(bit_reader* r, std::uint32_t base_matrices) {
  const unsigned matrix_bits = bits_of(base_matrices - 1);
  if (!holds(r, read_bits(r, matrix_bits, ranges_field) < base_matrices, ranges_field)) return false;
  std::uint32_t qi = 0;
  while (qi < 63) {
    qi += read_bits(r, bits_of(62 - qi), ranges_field) + 1;
    if (!holds(r, read_bits(r, matrix_bits, ranges_field) < base_matrices, ranges_field)) return false;
  }
  return holds(r, qi == 63, ranges_field);
}

bool read_quantisation(bit_reader* r) {
  skip_table(r, read_bits(r, 4, ac_scale_field) + 1, ac_scale_field);
  skip_table(r, read_bits(r, 4, dc_scale_field) + 1, dc_scale_field);
  const std::uint32_t base_matrices = read_bits(r, 9, base_matrices_field) + 1;
  if (!holds(r, base_matrices <= most_base_matrices, base_matrices_field)) return false;
  skip_bits(r, static_cast<std::uint64_t>(base_matrices) * 64 * 8, base_matrices_field);
  // Intra, then inter; each for the three planes. All but the first may
  // take the ranges of one before instead of ranges of their own.
  for (unsigned i = 0; i < 6; ++i) {
    if (i > 0 && read_bits(r, 1, ranges_field) == 0) {
      if (i >= 3) skip_bits(r, 1, ranges_field);  // which one before
      continue;
    }
    if (!read_ranges(r, base_matrices)) return false;
  }
  return reading_whole(*r);
}

// A tree read depth first: a bit for each node, 1 a leaf with a 5-bit
// token, 0 a node with two below it.
bool read_huffman_tree(bit_reader* r) {
  std::array<unsigned, longest_codeword + 2> pending{};  // the depths of nodes still to read
  std::size_t count = 1;
  unsigned tokens = 0;
  while (count > 0) {
    const unsigned depth = pending[--count];
    if (!holds(r, depth <= longest_codeword, huffman_field)) return false;
    if (read_bits(r, 1, huffman_field) != 0) {
      if (!holds(r, ++tokens <= most_tokens, huffman_field)) return false;
      skip_bits(r, 5, huffman_field);
    } else {
      pending[count++] = depth + 1;
      pending[count++] = depth + 1;
    }
    if (!reading_whole(*r)) return false;
  }
  return true;
}

}  // namespace

bit_reader read_theora_setup(const unsigned char* packet, std::size_t size, std::size_t asked_at, unsigned asked_bit) {
  bit_reader r{};
  r.data = packet;
  r.size = size;
  r.low_bit_first = false;
  if (asked_at < size) r.asked = reading_position(r, asked_at, asked_bit);
  if (!read_prefix(&r)) return r;
  skip_table(&r, read_bits(&r, 3, loop_filter_field), loop_filter_field);
  if (!read_quantisation(&r)) return r;
  for (unsigned i = 0; i < huffman_trees; ++i) {
    if (!read_huffman_tree(&r)) return r;
  }
  const std::uint64_t used = (r.bit + 7) / 8;
  if (holds(&r, used == size, rest_field)) skip_bits(&r, used * 8 - r.bit, rest_field);
  if (r.asked < static_cast<std::uint64_t>(size) * 8 && r.asked >= r.bit) r.asked_field = rest_field;
  return r;
}
