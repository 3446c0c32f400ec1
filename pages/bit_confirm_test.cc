// SPDX-License-Identifier: MIT
#include "bit_confirm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "ogg_pages.h"
#include "stream_headers.h"

namespace {

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Page 4 of flac_large.oga, 44,583 bytes of whole frames: a bit flipped in
// it, and what else is done to the page, and whether its frames confirm
// the bit.
TEST(bit_confirm, flac_frames_confirm_a_bit_only_where_it_alone_breaks_them) {
  const std::string file = read_test_data("flac_large.oga");
  const page_span span = whole_pages(file).at(3);
  const std::string pristine = file.substr(span.start, span.size);
  const std::size_t body = 27 + static_cast<unsigned char>(pristine[26]);
  struct confirm_case {
    const char* name;
    std::size_t byte;  // from the page's start
    int bit;
    std::function<void(std::string&)> more;  // damage beside the bit
    bool confirms;
  };
  const auto nothing = [](std::string&) {};
  const std::vector<confirm_case> cases = {
      {"in a frame's audio", body + 20000, 5, nothing, true},
      {"in the first frame's header", body + 2, 0, nothing, true},
      {"in the last frame's CRC-16", span.size - 1, 7, nothing, true},
      {"another frame wrong too", body + 20000, 5, [&](std::string& p) { p[body + 100] ^= 0x01; }, false},
      {"a second bit in the same frame", body + 20000, 5, [&](std::string& p) { p[body + 20001] ^= 0x01; }, false},
      {"in the page's header (granule position)", 8, 2, nothing, false},
      {"in the segment table", 30, 0, nothing, false},
      {"in a packet begun on the page before", body + 20, 3,
       [](std::string& p) { p[5] = static_cast<char>(p[5] | 0x01); }, false},
  };
  for (const confirm_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page = pristine;
    c.more(page);
    page[c.byte] = static_cast<char>(page[c.byte] ^ (1 << c.bit));
    EXPECT_EQ(flac_frames_confirm(bytes_of(page), page.size(), c.byte, c.bit), c.confirms);
  }
  // Nothing flipped: nothing to confirm.
  EXPECT_FALSE(flac_frames_confirm(bytes_of(pristine), pristine.size(), body + 20000, 5));
}

// The Vorbis identification header on the first page of vorbis.ogg: a bit
// that makes it fail its check is confirmed; one it still parses with, or
// one outside it, is not.
TEST(bit_confirm, a_header_confirms_a_bit_where_it_parses_after_and_not_before) {
  const std::string file = read_test_data("vorbis.ogg");
  const page_span first = whole_pages(file).at(0);
  const std::string pristine = file.substr(first.start, first.size);
  stream_headers before{};
  begin_headers(&before, bytes_of(pristine), pristine.size());
  ASSERT_TRUE(before.following);
  const std::size_t body = 27 + static_cast<unsigned char>(pristine[26]);
  struct header_case {
    const char* name;
    std::size_t byte;
    int bit;
    bool confirms;
  };
  const std::vector<header_case> cases = {
      {"the channels, 2 made 0", body + 11, 1, true},
      {"the framing bit cleared", body + 29, 0, true},
      {"the sample rate, still a rate", body + 12, 0, false},
      {"in the page's header", 10, 0, false},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page = pristine;
    page[c.byte] = static_cast<char>(page[c.byte] ^ (1 << c.bit));
    EXPECT_EQ(header_confirms_bit(before, bytes_of(page), page.size(), c.byte, c.bit), c.confirms);
  }
  forget_headers(&before);
}

}  // namespace
