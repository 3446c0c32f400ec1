// SPDX-License-Identifier: MIT
// A repair that holds too much of a file walks it twice instead, and comes
// to the same end: the same lines, the same counts, the same bytes in the
// file and in the journal. Each way it stamps what is stale, sets back a
// bit, and leaves what is damaged.

#include "repair_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "ogg_pages.h"
#include "page_view.h"

namespace {

struct repaired {
  std::string out;
  std::string file;
  std::string journal;
  walk_result walk;
};

repaired repair_with_room(const std::string& dir, const std::string& content, std::size_t most, bool* gave_up) {
  const std::string path = dir + "/a.ogg";
  write_file(path, content);
  std::remove((dir + "/j").c_str());
  repair_setup setup;
  setup.hold.most = most;
  setup.journal.name = dir + "/j";
  setup.journal.named = true;
  file_ptr file(std::fopen(path.c_str(), "rb"));
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* const out = open_memstream(&text, &size);
  const repaired_file done = repair_file(&setup, &file, path.c_str(), out, {});
  *gave_up = setup.hold.gave_up;
  std::fclose(out);
  repaired r{std::string(text, size), "", "", done.walk};
  std::free(text);
  file.reset();
  close_journal(&setup.journal);
  r.file = read_file(path);
  r.journal = read_file(dir + "/j");
  // The file's line names its times, which the two runs do not share.
  const std::size_t line = r.journal.find("\nfile ");
  if (line != std::string::npos) r.journal.erase(line, r.journal.find('\n', line + 1) - line);
  return r;
}

TEST(repair_file, held_too_much_it_walks_twice_to_the_same_end) {
  ready_to_mend();
  const std::string dir = make_temp_dir();
  // Audio pages: a granule position of their own.
  std::string stale;
  for (std::uint32_t i = 0; i < 200; ++i) {
    std::string page = page_of_size(300, 7, i, i);
    auto* const bytes = reinterpret_cast<unsigned char*>(page.data());
    bytes[6] = static_cast<unsigned char>(i + 1);
    store_le32(bytes + 22, page_checksum(bytes, page.size()));
    stale += page;
  }
  std::string right = stale;
  for (std::size_t at = 0; at < stale.size(); at += 300) stale.replace(at + 22, 4, std::string(4, '\0'));
  // The variant taken back at its last page, which carries its checksum.
  std::string disproved = stale;
  disproved.replace(disproved.size() - 300, 300, right.substr(right.size() - 300));
  // A bit flipped, set back, and a page damaged further, left.
  std::string damaged = right;
  damaged[300 * 50 + 100] ^= 0x01;
  damaged[300 * 120 + 100] ^= 0x30;
  // Pages of granule position 0 in a stream of a codec not known: the look
  // takes them for headers by that alone, and a damaged one is left.
  std::string unknown;
  for (std::uint32_t i = 0; i < 200; ++i) unknown += page_of_size(300, 7, i, i);
  unknown[300 * 50 + 100] ^= 0x30;
  for (const std::string& content : {stale, disproved, damaged, right, unknown}) {
    bool gave_up = true;
    const repaired once = repair_with_room(dir, content, std::size_t{128} << 20, &gave_up);
    EXPECT_FALSE(gave_up);
    for (const std::size_t most : {std::size_t{1}, std::size_t{20000}}) {
      SCOPED_TRACE(most);
      const repaired twice = repair_with_room(dir, content, most, &gave_up);
      if (most == 1) {
        EXPECT_TRUE(gave_up);
      }
      EXPECT_EQ(twice.out, once.out);
      EXPECT_TRUE(twice.file == once.file);
      // The look that walks first records what the plan would write
      // before the rest of the file takes it back.
      if (content != disproved) {
        EXPECT_EQ(twice.journal, once.journal);
      }
      EXPECT_EQ(twice.walk.pages_restamped, once.walk.pages_restamped);
      EXPECT_EQ(twice.walk.pages_set_back, once.walk.pages_set_back);
      EXPECT_EQ(twice.walk.pages_left, once.walk.pages_left);
    }
    EXPECT_EQ(once.walk.pages_restamped, content == stale ? 200U : 0U);
    EXPECT_EQ(once.walk.pages_set_back, content == damaged ? 1U : 0U);
    EXPECT_EQ(once.walk.pages_left, content == disproved ? 199U : content == damaged || content == unknown ? 1U : 0U);
    if (content == unknown) {
      EXPECT_NE(once.out.find("... Page 51: gelassen, Stream-Header eines unbekannten Codecs, nicht geprueft\n"),
                std::string::npos)
          << once.out;
    }
  }
}

}  // namespace
