// SPDX-License-Identifier: MIT
#include "wrong_page.h"

#include <algorithm>
#include <optional>

#include "crc_algebra.h"
#include "crc_reflected.h"
#include "page_view.h"

namespace {

constexpr std::uint32_t most_sequence_step = 1024;
constexpr std::uint32_t defined_flags = 0x07;  // continued, first page, last page

// The change to the four bytes at `offset` of a page of `size` bytes that
// moves its checksum by `difference`, first byte in the top bits. Each field
// lies 32 + 8 * (bytes after it) bits before the checksum's place.
std::uint32_t change_of_four_at(std::size_t offset, std::size_t size, std::uint32_t difference) {
  return crc_divide_by_x_power(difference, static_cast<std::uint32_t>(32 + 8 * (size - offset - 4)));
}

// The four bytes at p before `change` (first byte in its top bits) was made
// to them, as a little-endian value.
std::uint32_t le32_before(const unsigned char* p, std::uint32_t change) {
  return load_le32(p) ^ (change >> 24 | (change >> 8 & 0xFF00u) | (change << 8 & 0xFF0000u) | change << 24);
}

// The checksum a page of `size` bytes, whose right one is `computed`,
// carries when its writer made the `variant` in its place.
std::uint32_t variant_checksum(finding variant, const unsigned char* page, std::size_t size, std::uint32_t computed) {
  switch (variant) {
    case finding::checksum_zero:
      return 0;
    case finding::checksum_inverted:
      return ~computed;
    case finding::checksum_initial:
      // The register's start moves the result by its share, shifted through
      // every bit of the page.
      return computed ^ crc_multiply(0xFFFFFFFFU, crc_x_power(std::uint64_t{8} * size));
    default: {
      const unsigned char zeros[4] = {};
      std::uint32_t crc = crc32_reflected(0, page, page_crc_offset);
      crc = crc32_reflected(crc, zeros, 4);
      return crc32_reflected(crc, page + page_crc_offset + 4, size - page_crc_offset - 4);
    }
  }
}

// The wrong checksum variant the page carries, of those the context lets it.
std::optional<finding> variant_carried(const unsigned char* page, std::size_t size, std::uint32_t stored,
                                       std::uint32_t computed, const page_context& context) {
  using variants = page_context::variants;
  if (context.variants_tried == variants::none) return std::nullopt;
  if (context.variants_tried == variants::one) {
    if (is_variant(context.variant) && stored == variant_checksum(context.variant, page, size, computed))
      return context.variant;
    return std::nullopt;
  }
  for (const finding variant :
       {finding::checksum_zero, finding::checksum_zlib, finding::checksum_initial, finding::checksum_inverted}) {
    if (stored == variant_checksum(variant, page, size, computed)) return variant;
  }
  return std::nullopt;
}

bool holds_headers_only(const unsigned char* page) {
  for (int i = 0; i < 8; ++i) {
    if (page[page_granule_offset + i] != 0) return false;
  }
  return true;
}

}  // namespace

std::uint32_t serial_before(const unsigned char* page, std::size_t size, std::uint32_t stored, std::uint32_t computed) {
  return le32_before(page + page_serial_offset, change_of_four_at(page_serial_offset, size, stored ^ computed));
}

wrong_page explain_wrong_page(const unsigned char* page, std::size_t size, std::uint32_t stored, std::uint32_t computed,
                              const page_context& context) {
  const std::uint32_t difference = stored ^ computed;
  // One bit set, tested without a count of bits, which takes a call where
  // the CPU is not known to count them.
  if (difference != 0 && (difference & (difference - 1)) == 0) return {finding::checksum_bit, 0, 0, 0};
  if (const std::optional<finding> variant = variant_carried(page, size, stored, computed, context))
    return {*variant, 0, 0, 0};

  const std::uint32_t sequence_change = change_of_four_at(page_sequence_offset, size, difference);
  const std::uint32_t sequence = load_le32(page + page_sequence_offset);
  const std::uint32_t old_sequence = le32_before(page + page_sequence_offset, sequence_change);
  // Within 1,024 either way, counted round the 32 bits; or, by any step, the
  // number the stream's next page should carry.
  const std::uint32_t step = old_sequence - sequence;
  const bool first_of_stream = (page[page_flags_offset] & first_page_flag) != 0;
  const bool runs_on =
      context.sequence_known ? old_sequence == context.next_sequence : first_of_stream && old_sequence == 0;
  if (runs_on || std::min(step, 0u - step) <= most_sequence_step) return {finding::sequence_number, old_sequence, 0, 0};

  // The flags lie 13 bytes before the sequence number (and are one byte
  // long, so their change must fit in one).
  const std::uint32_t flags_change = crc_divide_by_x_power(sequence_change, 8 * 16);
  if ((flags_change & ~defined_flags) == 0)
    return {finding::header_flags, page[page_flags_offset] ^ flags_change, 0, 0};

  if (context.serial_confirmed) return {finding::serial_number, serial_before(page, size, stored, computed), 0, 0};
  using holds = page_context::holds;
  if (context.content == holds::by_granule && holds_headers_only(page)) return {finding::stream_headers, 0, 0, 0};

  // On a page of headers the caller tells where a flipped bit lies.
  const std::optional<std::uint32_t> k = crc_flipped_bit(difference, static_cast<std::uint32_t>(8 * size));
  if (k) {
    const auto byte = static_cast<std::uint32_t>(size - 1 - *k / 8);
    const bool in_checksum = byte >= page_crc_offset && byte < page_crc_offset + 4;
    if (!in_checksum) return {finding::bit_flipped, 0, byte, static_cast<int>(*k % 8)};
  }
  if (context.content == holds::headers) {
    if (context.headers_whole) return {finding::stream_headers, 0, 0, 0};
    return {finding::header_damaged, 0, 0, 0, context.header, context.field};
  }
  return {finding::unexplained, 0, 0, 0};
}
