// SPDX-License-Identifier: MIT
// The real walk against the plain reference walk on random files: pages of
// every shape, wrong checksums, random tails, cuts and stray bytes. Both must
// print the same and leave the same bytes. A walk that only looks must take
// the same way, print the same but for the right pages' lines, and leave
// every byte.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_reader.h"
#include "check_pages.h"
#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"
#include "reference_walk.h"

namespace {

std::string random_file(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string file;
  const int pages = pick(12);
  for (int i = 0; i < pages; ++i) {
    std::vector<int> lacing;
    const int shape = pick(4);
    const int n = shape == 0 ? 0 : shape == 1 ? 1 + pick(5) : shape == 2 ? 1 + pick(255) : 255;
    for (int k = 0; k < n; ++k) lacing.push_back(pick(3) == 0 ? 255 : pick(256));
    std::string page = make_page(lacing, static_cast<std::uint32_t>(pick(3)), static_cast<std::uint32_t>(i), rng());
    if (pick(5) < 2) page = spoil_checksum(page, pick(4));
    file += page;
  }
  switch (pick(6)) {
    case 0:  // a tail of a few bytes
      file += std::string("OggS\x01").substr(0, 1 + static_cast<std::size_t>(pick(5)));
      break;
    case 1: {  // a page cut short
      const std::string page =
          spoil_checksum(make_page(std::vector<int>(static_cast<std::size_t>(1 + pick(255)), 255)), 0);
      file += page.substr(0, static_cast<std::size_t>(pick(static_cast<int>(page.size()))));
      break;
    }
    case 2:  // junk
      for (int k = pick(40); k >= 0; --k) file += static_cast<char>(rng());
      break;
    default:
      break;
  }
  // Now and then a stray byte anywhere: in a capture pattern, a segment
  // count, a lacing value.
  for (int k = pick(4) == 0 ? 1 + pick(3) : 0; k > 0 && !file.empty(); --k)
    file[static_cast<std::size_t>(pick(static_cast<int>(file.size())))] = static_cast<char>(rng());
  return file;
}

TEST(differential, real_walk_matches_the_reference) {
  const std::string dir = make_temp_dir();
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const std::string file = random_file(rng);
    write_file(dir + "/real", file);
    write_file(dir + "/reference", file);
    // The reasons given for wrong pages are the algebra's, tested on their
    // own: the spoilt checksums here repeat, as no real damage does. The
    // look reads its blocks ahead, or alone (block_reader.h).
    const std::string expected = without_reasons(as_looked(walk_file(dir + "/reference", reference_walk), file));
    for (const read_ahead_choice choice : {read_ahead_choice::always, read_ahead_choice::never}) {
      choose_read_ahead(choice);
      const std::string looked = without_reasons(look_at_file(dir + "/real"));
      choose_read_ahead(read_ahead_choice::by_pace);
      ASSERT_TRUE(looks_as(looked, expected))
          << looked << "seed " << seed << (choice == read_ahead_choice::always ? ", ahead" : "");
    }
    ASSERT_EQ(read_file(dir + "/real"), file) << "seed " << seed;
    write_file(dir + "/reference", file);
    const std::string real_out = walk_file(dir + "/real", check_pages);
    const std::string reference_out = walk_file(dir + "/reference", reference_walk);
    ASSERT_EQ(real_out, reference_out) << "seed " << seed;
    const std::string after = read_file(dir + "/real");
    ASSERT_EQ(after, read_file(dir + "/reference")) << "seed " << seed;
    ASSERT_EQ(after.size(), file.size()) << "seed " << seed;
  }
}

}  // namespace
