// SPDX-License-Identifier: MIT
// Files made by real encoders, with some page checksums spoilt: the program
// must give back the encoder's bytes exactly, and a second run finds every
// page right.

#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "ogg_pages.h"
#include "run_program.h"

namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(real_files, spoilt_checksums_are_restored_to_the_encoders_bytes) {
  const std::string dir = make_temp_dir();
  for (const char* name : {"vorbis.ogg", "opus.opus", "flac.oga", "speex.spx", "multiplexed.ogg", "chained.ogg"}) {
    const std::string original = read_file(std::string(BRENDLUM_TEST_DATA) + "/" + name);
    const std::vector<page_span> pages = whole_pages(original);
    ASSERT_GE(pages.size(), 5u) << name;

    // Spoil every other page, each in another of its four checksum bytes.
    std::string spoilt = original;
    for (std::size_t i = 0; i < pages.size(); i += 2) {
      char& byte = spoilt[pages[i].start + 22 + i % 4];
      byte = static_cast<char>(byte ^ static_cast<char>(0x41 + i % 64));
    }
    write_file(dir + "/" + name, spoilt);

    int status = -1;
    const std::string first = run_program({name}, dir, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(first, "corrected to"), (pages.size() + 1) / 2) << name;
    EXPECT_EQ(count(first, " OK"), pages.size() / 2) << name;
    EXPECT_TRUE(read_file(dir + "/" + name) == original) << name << " differs from the encoder's bytes";

    const std::string second = run_program({name}, dir, &status);
    EXPECT_EQ(count(second, " OK"), pages.size()) << name;
    EXPECT_EQ(count(second, "corrected"), 0u) << name;
  }
}

}  // namespace
