// SPDX-License-Identifier: MIT
// The README's first command: the shipped sample, copied, looked at, mended
// and looked at again. The look names exactly the pages whose checksums are
// wrong (its first three), with why each is wrong, and writes nothing; brendlum corrects them and
// gives back the encoder's bytes; the second look finds every page right.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

namespace {

TEST(sample, look_mend_look) {
  const std::string sample = read_file(BRENDLUM_SAMPLE);
  const std::vector<page_span> pages = whole_pages(sample);
  ASSERT_EQ(pages.size(), 5u);
  ASSERT_EQ(pages.back().start + pages.back().size, sample.size()) << "something follows the pages";

  std::string look = examining("sample.ogg");
  std::string mend = look;
  std::string mended;
  std::vector<int> spoilt;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::string page = sample.substr(pages[i].start, pages[i].size);
    const std::string right = with_right_checksums(page);  // as the encoder wrote it
    if (page != right) {
      spoilt.push_back(number);
      // Page 1 carries its checksum with one bit flipped, which the look
      // tells; pages 2 and 3 theirs inverted, which says nothing more than
      // what each page holds.
      look += number == 1 ? page_line(number, "chksum=" + hex8(stored_crc(page)) + " falsch, richtig waere " +
                                                  hex8(stored_crc(right)) +
                                                  "; nur die Pruefsumme selbst verfaelscht, Inhalt unversehrt: sicher "
                                                  "zu korrigieren\n")
                          : should_be(number, page, right);
    }
    mend += page == right ? ok(number, page) : corrected(number, page, right);
    mended += right;
  }
  EXPECT_EQ(spoilt, (std::vector<int>{1, 2, 3})) << "the README says the first three pages are wrong";
  look += closing("sample.ogg", 5, 3);

  const std::string dir = make_temp_dir();
  write_file(dir + "/sample.ogg", sample);
  finished ran = run(brendlum_check({"sample.ogg"}, dir));
  EXPECT_EQ(ran.out, with_line_breaks(look));
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(read_file(dir + "/sample.ogg") == sample) << "the look changed the file";
  ran = run(brendlum({"sample.ogg"}, dir));
  EXPECT_EQ(ran.out, with_line_breaks(banner + mend));
  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(read_file(dir + "/sample.ogg") == mended) << "brendlum did not give back the encoder's bytes";
  ran = run(brendlum_check({"sample.ogg"}, dir));
  EXPECT_EQ(ran.out, with_line_breaks(examining("sample.ogg") + closing("sample.ogg", 5, 0)));
  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(read_file(dir + "/sample.ogg") == mended) << "the second look changed the file";
}

}  // namespace
