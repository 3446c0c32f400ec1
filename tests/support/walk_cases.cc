// SPDX-License-Identifier: MIT
#include "walk_cases.h"

#include "expected_lines.h"
#include "ogg_pages.h"

std::vector<walk_case> walk_cases() {
  // Two streams: a and b, c and d, each ending with its last page, so that
  // brendlum-check finds a file of them whole. c, a stream of one page, ends
  // too.
  const std::string a = make_page({10, 20}, 1, 0, 1);
  // Audio or video: brendlum-check's hint for it when wrong says so.
  const std::string b = last_of_stream(make_page({255, 255, 3}, 1, 1, 2, 44100));
  const std::string c = last_of_stream(make_page({}, 2, 0, 3));  // n = 0: 27 bytes
  const std::string d = last_of_stream(make_page({0, 0, 0}, 2, 1, 4));
  const std::string big = make_page(std::vector<int>(255, 255), 3, 5, 5);
  const std::string big_bad = spoil_checksum(big, 3);
  const std::string b_bad = spoil_checksum(b, 0);
  const std::string c_bad = spoil_checksum(c, 2);

  // The exit status of brendlum-check: 0 when every page is right and the
  // file holds nothing but whole pages (and at most four bytes more), each
  // stream's last among them; 1 when a page is wrong, the file ends inside a
  // page, holds something other than pages, a stream stops without its last
  // page, or there is no page at all.
  std::vector<walk_case> cases = {
      {"empty file", "", "", "", 1},
      {"four bytes", "OggS", "", "OggS", 1},
      {"not an Ogg file", "RIFF....WAVE", page_line(1, not_a_page), "RIFF....WAVE", 1},
      {"all right", a + b + c, ok(1, a) + ok(2, b) + ok(3, c), a + b + c, 0},
      {"one wrong", a + b_bad + c, ok(1, a) + corrected(2, b_bad, b) + ok(3, c), a + b + c, 1},
      {"empty pages, wrong", c_bad + d, corrected(1, c_bad, c) + ok(2, d), c + d, 1},
      {"largest page, wrong", big_bad + a, corrected(1, big_bad, big) + ok(2, a), big + a, 1},
      {"two streams interleaved", a + c + b + d, ok(1, a) + ok(2, c) + ok(3, b) + ok(4, d), a + c + b + d, 0},
      {"junk after the last page", b_bad + "junk!", corrected(1, b_bad, b) + page_line(2, not_a_page), b + "junk!", 1},
      {"junk after right pages", a + b + "junk!", ok(1, a) + ok(2, b) + page_line(3, not_a_page), a + b + "junk!", 1},
      {"junk after a wrong page is left", a + "xxxxx" + b_bad, ok(1, a) + page_line(2, not_a_page), a + "xxxxx" + b_bad,
       1},
      {"ends in the header", a + b_bad.substr(0, 26), ok(1, a) + page_line(2, partial_page), a + b_bad.substr(0, 26),
       1},
      {"ends after five bytes of a header", a + b_bad.substr(0, 5), ok(1, a) + page_line(2, partial_page),
       a + b_bad.substr(0, 5), 1},
      {"ends in the segment table", a + b_bad.substr(0, 29), ok(1, a) + page_line(2, partial_page),
       a + b_bad.substr(0, 29), 1},
      {"ends in the body", a + b_bad.substr(0, b.size() - 1), ok(1, a) + page_line(2, partial_page),
       a + b_bad.substr(0, b.size() - 1), 1},
  };
  for (int tail = 1; tail <= 4; ++tail) {
    const std::string bytes = std::string("OggS").substr(0, static_cast<std::size_t>(tail));
    cases.push_back({"a tail of 1 to 4 bytes", a + b_bad + bytes, ok(1, a) + corrected(2, b_bad, b), a + b + bytes, 1});
    cases.push_back({"a tail of 1 to 4 bytes after right pages", a + b + bytes, ok(1, a) + ok(2, b), a + b + bytes, 0});
  }

  // Enough largest pages to cross several read blocks, every third wrong, and
  // one cut short in the last.
  walk_case many{"pages across many read blocks", "", "", "", 1};
  for (int i = 0; i < 30; ++i) {
    const std::string good = make_page(i % 2 != 0 ? std::vector<int>(255, 255) : std::vector<int>(100, 255), 4,
                                       static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
    const std::string lying = i % 3 == 0 ? spoil_checksum(good, i % 4) : good;
    many.file += lying;
    many.after += good;
    many.expected += i % 3 == 0 ? corrected(i + 1, lying, good) : ok(i + 1, good);
  }
  many.file += big_bad.substr(0, 40000);
  many.after += big_bad.substr(0, 40000);
  many.expected += page_line(31, partial_page);
  cases.push_back(many);

  // Largest pages across read blocks, all right, and the file ends after the
  // last, the last of its stream.
  walk_case many_right{"right pages across many read blocks", "", "", "", 0};
  for (int i = 0; i < 30; ++i) {
    std::string good =
        make_page(std::vector<int>(255, 255), 5, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 40));
    if (i == 29) good = last_of_stream(good);
    many_right.file += good;
    many_right.expected += ok(i + 1, good);
  }
  many_right.after = many_right.file;
  cases.push_back(many_right);
  return cases;
}
