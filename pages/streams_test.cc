// SPDX-License-Identifier: MIT
#include "streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct page_seen {
  std::uint32_t serial;
  std::uint32_t sequence;
  unsigned char flags;
  std::uint32_t missing_first;  // what note_stream_page tells of it
  std::uint32_t missing_count;
};

// Each row: the pages of a file in order, and the pages each tells missing.
TEST(streams, pages_missing_are_those_a_sequence_number_jumps_over) {
  constexpr unsigned char bos = 0x02;
  constexpr unsigned char eos = 0x04;
  const std::vector<std::pair<const char*, std::vector<page_seen>>> cases = {
      {"numbers that run on", {{1, 0, bos, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, eos, 0, 0}}},
      {"one page lost", {{1, 0, bos, 0, 0}, {1, 2, 0, 1, 1}, {1, 3, eos, 0, 0}}},
      {"three lost, then the stream's last page after more", {{1, 0, bos, 0, 0}, {1, 4, 0, 1, 3}, {1, 9, eos, 5, 4}}},
      {"a stream's first page may carry any number", {{1, 77, bos, 0, 0}, {1, 78, 0, 0, 0}}},
      {"a number that repeats or goes back", {{1, 5, 0, 0, 0}, {1, 5, 0, 0, 0}, {1, 3, 0, 0, 0}, {1, 6, 0, 0, 0}}},
      {"after going back the next is still the highest's", {{1, 10, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 12, 0, 11, 1}}},
      {"the first page after a stream's last is a new stream",
       {{1, 0, bos, 0, 0}, {1, 1, eos, 0, 0}, {1, 40, bos, 0, 0}, {1, 41, 0, 0, 0}}},
      {"the numbers go round past 2^32", {{1, 0xFFFFFFFE, 0, 0, 0}, {1, 0xFFFFFFFF, 0, 0, 0}, {1, 0, 0, 0, 0}}},
      {"going round, one lost", {{1, 0xFFFFFFFF, 0, 0, 0}, {1, 1, 0, 0, 1}}},
      {"streams side by side keep their own numbers",
       {{1, 0, bos, 0, 0}, {2, 0, bos, 0, 0}, {1, 1, 0, 0, 0}, {2, 2, 0, 1, 1}, {1, 2, eos, 0, 0}, {2, 3, eos, 0, 0}}},
  };
  for (const auto& [name, seen] : cases) {
    open_streams open;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const page_seen& p = seen[i];
      const missing_pages missing =
          note_stream_page(&open, {p.serial, p.sequence, p.flags, false, codec::unknown, 0, 0});
      EXPECT_EQ(missing.count, p.missing_count) << name << ", page " << i + 1;
      if (p.missing_count > 0) {
        EXPECT_EQ(missing.first, p.missing_first) << name << ", page " << i + 1;
      }
    }
  }
}

}  // namespace

namespace {

struct serial_page {
  bool first;  // the stream's first page
  bool wrong;
  std::uint32_t before;
  bool confirmed;  // what match_serial_guess says of it
  bool disproves;
};

// A serial changed for a whole stream is proved by its pages, every one
// wrong from the first with the same old serial; anything else proves
// nothing, and breaks what was proved.
TEST(streams, a_serial_is_proved_only_by_the_whole_stream) {
  const std::vector<std::pair<const char*, std::vector<serial_page>>> cases = {
      {"every page wrong with one old serial",
       {{true, true, 7, false, false}, {false, true, 7, true, false}, {false, true, 7, true, false}}},
      {"the first page right: the same old serial twice is chance or one bad buffer",
       {{true, false, 0, false, false}, {false, true, 7, false, false}, {false, true, 7, false, false}}},
      {"a page of another old serial", {{true, true, 7, false, false}, {false, true, 8, false, false}}},
      {"a right page after pages proved",
       {{true, true, 7, false, false},
        {false, true, 7, true, false},
        {false, false, 0, false, true},
        {false, true, 7, false, false}}},
      {"another old serial after pages proved",
       {{true, true, 7, false, false}, {false, true, 7, true, false}, {false, true, 9, false, true}}},
      {"a new stream of the same serial begins anew",
       {{true, true, 7, false, false},
        {false, false, 0, false, false},
        {true, true, 5, false, false},
        {false, true, 5, true, false}}},
  };
  for (const auto& [name, seen] : cases) {
    serial_guesses guesses;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const serial_page& p = seen[i];
      const serial_match match = match_serial_guess(&guesses, 1, p.first, p.wrong, p.before, i);
      EXPECT_EQ(match.confirms != no_match, p.confirmed) << name << ", page " << i + 1;
      EXPECT_EQ(match.disproves, p.disproves) << name << ", page " << i + 1;
      // The page before is still in hand: it is proved with the second.
      if (p.confirmed && i == 1) {
        EXPECT_EQ(match.confirms, 0U) << name;
      }
    }
  }
}

}  // namespace
