// SPDX-License-Identifier: MIT
#include "wrong_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "crc.h"
#include "crc_reflected.h"
#include "files.h"
#include "ogg_pages.h"
#include "page_view.h"

// Pages from real encoders and made ones, changed the ways real files get
// wrong checksums; the explanation is made from the page as it now is, the
// checksum it still carries and the one its bytes now give.

namespace {

using bytes = std::string;

const unsigned char* data_of(const bytes& page) { return reinterpret_cast<const unsigned char*>(page.data()); }

std::uint32_t field_at(const bytes& page, std::size_t offset) { return load_le32(data_of(page) + offset); }
void set_field(bytes& page, std::size_t offset, std::uint32_t value) {
  store_le32(reinterpret_cast<unsigned char*>(page.data()) + offset, value);
}

wrong_page explain(const bytes& changed, std::uint32_t stored, const page_context& context = {}) {
  return explain_wrong_page(data_of(changed), changed.size(), stored, right_crc(changed, 0, changed.size()), context);
}

// The pages of the encoders' files, and made ones of the smallest and
// largest size.
std::vector<bytes> sample_pages() {
  std::vector<bytes> pages;
  for (const char* name : {"vorbis.ogg", "opus.opus", "flac.oga", "speex.spx"}) {
    const bytes file = read_test_data(name);
    for (const page_span& p : whole_pages(file)) pages.push_back(file.substr(p.start, p.size));
  }
  for (const std::size_t size : {27u, 28u, 300u, 65307u}) {
    bytes page = page_of_size(size, 77, 5, static_cast<std::uint32_t>(size));
    set_field(page, page_granule_offset, 4410);  // audio, unless a case says otherwise
    pages.push_back(with_right_checksums(page));
  }
  return pages;
}

struct change_case {
  const char* name;
  std::function<void(bytes&)> change;  // made after the checksum, which stays
  finding cause;
  std::function<std::uint32_t(const bytes& before)> old_value;  // for the fields
  // What the look knows beside the page, from the page before the change.
  std::function<page_context(const bytes& before)> context = [](const bytes&) { return page_context{}; };
};

bool has_granule(const bytes& page) { return page.compare(page_granule_offset, 8, bytes(8, '\0')) != 0; }
// Audio or video, or stream headers, as the page before the change held.
finding content_cause(const bytes& page) { return has_granule(page) ? finding::unexplained : finding::stream_headers; }

TEST(wrong_page, each_change_is_told_apart_on_every_page) {
  const auto sequence = [](std::int64_t step) {
    return [step](bytes& p) {
      set_field(p, page_sequence_offset, static_cast<std::uint32_t>(field_at(p, page_sequence_offset) + step));
    };
  };
  const auto old_sequence = [](const bytes& p) { return field_at(p, page_sequence_offset); };
  const auto flags = [](unsigned char bits) { return [bits](bytes& p) { p[5] = static_cast<char>(p[5] ^ bits); }; };
  const auto old_flags = [](const bytes& p) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[5])); };
  const auto serial = [](bytes& p) { set_field(p, page_serial_offset, 0xC0FFEE11); };
  const auto old_serial = [](const bytes& p) { return field_at(p, page_serial_offset); };
  const auto none = [](const bytes&) { return 0u; };

  const std::vector<change_case> cases = {
      {"one bit of the checksum", [](bytes& p) { p[22] = static_cast<char>(p[22] ^ 0x10); }, finding::checksum_bit,
       none},
      {"the checksum's top bit", [](bytes& p) { p[25] = static_cast<char>(p[25] ^ 0x80); }, finding::checksum_bit,
       none},
      {"page renumbered by one", sequence(1), finding::sequence_number, old_sequence},
      {"page renumbered back by one", sequence(-1), finding::sequence_number, old_sequence},
      {"page renumbered by 1024", sequence(1024), finding::sequence_number, old_sequence},
      {"page renumbered back by 1024", sequence(-1024), finding::sequence_number, old_sequence},
      {"flags: the first page bit", flags(0x02), finding::header_flags, old_flags},
      {"flags: all three defined bits", flags(0x07), finding::header_flags, old_flags},
      {"serial changed, seen on another page", serial, finding::serial_number, old_serial,
       [](const bytes&) { return page_context{.serial_confirmed = true}; }},
      // Beyond the window, a number that runs on from the stream's page
      // before proves the renumbering.
      {"renumbered by 5000, running on from the page before", sequence(5000), finding::sequence_number, old_sequence,
       [](const bytes& p) { return page_context{.sequence_known = true, .next_sequence = field_at(p, 18)}; }},
      {"renumbered back by 2^31", sequence(-(std::int64_t{1} << 31)), finding::sequence_number, old_sequence,
       [](const bytes& p) { return page_context{.sequence_known = true, .next_sequence = field_at(p, 18)}; }},
  };
  for (const bytes& page : sample_pages()) {
    for (const change_case& c : cases) {
      bytes changed = page;
      c.change(changed);
      const std::uint32_t stored = stored_crc(changed);
      const wrong_page found = explain(changed, stored, c.context(page));
      EXPECT_EQ(found.cause, c.cause) << c.name << ", page of " << page.size();
      EXPECT_EQ(found.old_value, c.old_value(page)) << c.name << ", page of " << page.size();
      EXPECT_TRUE(safe_to_correct(found.cause)) << c.name;
    }
  }
}

// Changes just outside each window, and content changes, are never safe
// but on a page of stream headers. The stream's next page here should carry
// a number none of them had.
TEST(wrong_page, changes_beyond_a_fields_window_are_not_taken_for_it) {
  const page_context elsewhere{.sequence_known = true, .next_sequence = 0xDEADBEEF};
  const std::vector<std::pair<const char*, std::function<void(bytes&)>>> changes = {
      {"renumbered by 1025", [](bytes& p) { set_field(p, 18, field_at(p, 18) + 1025); }},
      {"renumbered back by 1025", [](bytes& p) { set_field(p, 18, field_at(p, 18) - 1025); }},
      {"renumbered by 5000", [](bytes& p) { set_field(p, 18, field_at(p, 18) + 5000); }},
      {"a flag beyond the defined ones too", [](bytes& p) { p[5] = static_cast<char>(p[5] ^ 0x09); }},
      {"serial changed, seen on no other page", [](bytes& p) { set_field(p, 14, 0xC0FFEE11); }},
      {"three body bytes", [](bytes& p) { p[p.size() - 1] ^= 1, p[p.size() - 5] ^= 0x33, p[p.size() - 20] ^= 0x40; }},
      {"a tag edited", [](bytes& p) { p[p.size() - 3] = 'X', p[p.size() - 2] = 'Y'; }},
  };
  for (const bytes& page : sample_pages()) {
    for (const auto& [name, change] : changes) {
      if (page.size() < 64) continue;  // the body changes would reach the header
      bytes changed = page;
      change(changed);
      if (changed == page) continue;
      const wrong_page found = explain(changed, stored_crc(changed), elsewhere);
      EXPECT_EQ(found.cause, content_cause(page)) << name << ", page of " << page.size();
    }
  }
}

// One bit flipped anywhere outside the checksum is found where it is; on a
// page of stream headers the headers come first.
TEST(wrong_page, a_flipped_bit_is_placed_in_its_byte) {
  for (const bytes& page : sample_pages()) {
    // Not the flags, the checksum or the lower bytes of the sequence number,
    // where one bit is a change of the field.
    for (const std::size_t byte :
         {std::size_t{0}, std::size_t{6}, std::size_t{14}, std::size_t{21}, std::size_t{26},
          std::min(page.size() - 1, std::max<std::size_t>(27, page.size() / 2)), page.size() - 1}) {
      for (const int bit : {0, 7}) {
        bytes changed = page;
        changed[byte] = static_cast<char>(changed[byte] ^ (1 << bit));
        const wrong_page found = explain(changed, stored_crc(changed));
        // On a stream's first page, whose number was 0, any change of the
        // number alone is one.
        if (byte == 21 && (page[5] & 0x02) != 0 && field_at(page, 18) == 0) {
          EXPECT_EQ(found.cause, finding::sequence_number) << byte << "." << bit << ", page of " << page.size();
          continue;
        }
        if (!has_granule(changed)) {
          EXPECT_EQ(found.cause, finding::stream_headers) << byte << "." << bit << ", page of " << page.size();
          continue;
        }
        ASSERT_EQ(found.cause, finding::bit_flipped) << byte << "." << bit << ", page of " << page.size();
        EXPECT_EQ(found.byte, byte);
        EXPECT_EQ(found.bit, bit);
        EXPECT_FALSE(safe_to_correct(found.cause));
      }
    }
  }
}

// A page that carries one of the checksums other programs take for Ogg's,
// made over its bytes with its field as zero: told on the file's first page
// (any), and after it only the one the pages before carried.
TEST(wrong_page, a_wrong_checksum_variant_is_told_where_the_pages_before_carried_it) {
  const auto zlib = [](const bytes& p) {
    bytes zeroed = p;
    set_field(zeroed, 22, 0);
    return crc32_reflected(0, data_of(zeroed), zeroed.size());
  };
  const auto from_ones = [](const bytes& p) {
    bytes zeroed = p;
    set_field(zeroed, 22, 0);
    return crc_update_bytewise(0xFFFFFFFFU, data_of(zeroed), zeroed.size());
  };
  const std::vector<std::pair<finding, std::function<std::uint32_t(const bytes&)>>> variants = {
      {finding::checksum_zero, [](const bytes&) { return 0U; }},
      {finding::checksum_zlib, zlib},
      {finding::checksum_initial, from_ones},
      {finding::checksum_inverted, [](const bytes& p) { return ~stored_crc(p); }},
  };
  using tried = page_context::variants;
  for (const bytes& page : sample_pages()) {
    for (const auto& [variant, checksum] : variants) {
      bytes carried = page;
      set_field(carried, 22, checksum(page));
      const std::uint32_t stored = stored_crc(carried);
      EXPECT_EQ(explain(carried, stored, {.variants_tried = tried::any}).cause, variant) << page.size();
      EXPECT_EQ(explain(carried, stored, {.variants_tried = tried::one, .variant = variant}).cause, variant);
      EXPECT_TRUE(safe_to_correct(variant));
      // Not where no page before carried it.
      EXPECT_FALSE(is_variant(explain(carried, stored).cause)) << page.size();
      const finding other = variant == finding::checksum_zero ? finding::checksum_zlib : finding::checksum_zero;
      EXPECT_FALSE(is_variant(explain(carried, stored, {.variants_tried = tried::one, .variant = other}).cause));
    }
  }
}

// A page whose content changed is called safe only by chance: about
// 2,089 in 2^32 damages, so a million give none or one, very rarely more.
TEST(wrong_page, a_million_random_damages_are_almost_never_called_safe) {
  std::mt19937 random(2026);
  int safe = 0;
  int flipped = 0;
  bytes page = page_of_size(27, 9, 40, 3);
  set_field(page, page_granule_offset, 123456);
  for (int i = 0; i < 1000000; ++i) {
    // Bytes after the header, as far as the checksum goes: a body.
    const std::size_t size = 27 + 8 + random() % 100;
    page.resize(size);
    for (std::size_t at = 27; at < size; ++at) page[at] = static_cast<char>(random());
    const std::uint32_t stored = page_checksum(data_of(page), size);
    // Two to five bytes after the checksum, each changed.
    bytes changed = page;
    const std::size_t count = 2 + random() % 4;
    const std::size_t first = 26 + random() % (size - 26 - count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = first + k * (1 + random() % ((size - first) / count));
      changed[at] = static_cast<char>(changed[at] ^ (1 + random() % 255));
    }
    const wrong_page found =
        explain_wrong_page(data_of(changed), size, stored, page_checksum(data_of(changed), size), {});
    if (found.cause == finding::bit_flipped) ++flipped;
    if (safe_to_correct(found.cause)) ++safe;
  }
  EXPECT_LE(safe, 4);
  // A single bit would explain 8 * size of 2^32 differences: under 1 in 4,000.
  EXPECT_LE(flipped, 4);
}

}  // namespace
