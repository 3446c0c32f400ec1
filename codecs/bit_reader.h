// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Bits read from a header packet held whole, in either order: Vorbis packs
// them from each byte's least significant bit up, Theora from its most
// significant bit down. A read past the packet's end gives zeros and marks
// the reader failed, naming the field that was being read.
//
// The reader can be asked where one bit lies: the field being read when it
// is read is kept.

struct bit_reader {
  const unsigned char* data;
  std::size_t size;
  bool low_bit_first;                 // Vorbis
  std::uint64_t bit = 0;              // bits read so far
  const char* field = nullptr;        // the field being read
  const char* failed = nullptr;       // the field that failed, once one has
  std::uint64_t asked = UINT64_MAX;   // the bit asked about, in reading order
  const char* asked_field = nullptr;  // the field that holds it, once read
};

// Where bit `bit` (0 the least significant) of byte `at` lies in reading
// order.
inline std::uint64_t reading_position(const bit_reader& r, std::size_t at, unsigned bit) {
  return static_cast<std::uint64_t>(at) * 8 + (r.low_bit_first ? bit : 7 - bit);
}

// Reads `count` bits (0 to 32) of the field named `field`.
inline std::uint32_t read_bits(bit_reader* r, unsigned count, const char* field) {
  r->field = field;
  if (r->asked >= r->bit && r->asked < r->bit + count) r->asked_field = field;
  if (r->bit + count > static_cast<std::uint64_t>(r->size) * 8) {
    if (r->failed == nullptr) r->failed = field;
    r->bit = static_cast<std::uint64_t>(r->size) * 8;
    return 0;
  }
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i, ++r->bit) {
    const unsigned byte = r->data[r->bit / 8];
    const unsigned shift = r->low_bit_first ? r->bit % 8 : 7 - r->bit % 8;
    const std::uint32_t b = byte >> shift & 1u;
    value = r->low_bit_first ? value | b << i : value << 1 | b;
  }
  return value;
}

// Passes over `count` bits of field `field`, as read_bits does.
inline void skip_bits(bit_reader* r, std::uint64_t count, const char* field) {
  r->field = field;
  if (r->asked >= r->bit && r->asked - r->bit < count) r->asked_field = field;
  const std::uint64_t left = static_cast<std::uint64_t>(r->size) * 8 - r->bit;
  if (count > left) {
    if (r->failed == nullptr) r->failed = field;
    r->bit += left;
    return;
  }
  r->bit += count;
}

// Whether the reading is whole so far and `condition` holds; when it does
// not, `field` is the one that failed.
inline bool holds(bit_reader* r, bool condition, const char* field) {
  if (r->failed != nullptr) return false;
  if (!condition) r->failed = field;
  return condition;
}

// Whether nothing has failed.
inline bool reading_whole(const bit_reader& r) { return r.failed == nullptr; }

// The bits needed to write `value`: 0 for 0, 1 for 1, 2 for 2 and 3, ...
inline unsigned bits_of(std::uint32_t value) {
  unsigned n = 0;
  for (; value != 0; value >>= 1) ++n;
  return n;
}
