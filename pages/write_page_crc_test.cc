// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ogg_pages.h"
#include "page_view.h"

namespace {

// Makes a view into the string's own bytes, so the string must not be resized while the view is in
// use. The header is 27 bytes plus one for each segment counted in byte 26: three segments give
// 30.
page_view view_of(std::string& page) {
  auto* p = reinterpret_cast<unsigned char*>(page.data());
  const int header_size = 27 + p[26];
  return {p, header_size, p + header_size, static_cast<std::int32_t>(page.size()) - header_size};
}

TEST(write_page_crc, stores_the_checksum_whatever_the_field_held) {
  // From no segments at all, through segments that are all empty, to the full 255 segments of 255
  // bytes.
  const std::vector<std::vector<int>> shapes = {{},        {0, 0, 0},          {1},
                                                {255, 17}, {128, 200, 255, 0}, std::vector<int>(255, 255)};
  for (const auto& lacing : shapes) {
    const std::string good = make_page(lacing, 7, 3);
    for (const std::string& field : {std::string(4, '\0'), std::string("\xFF\xFF\xFF\xFF"), good.substr(22, 4)}) {
      std::string page = good;
      page.replace(22, 4, field);
      page_view view = view_of(page);
      write_page_crc(&view);
      EXPECT_EQ(page, good) << lacing.size() << " segments";
      // The field now holds the right checksum; counting it in instead of zeros would change the
      // result.
      write_page_crc(&view);
      EXPECT_EQ(page, good) << "second run, " << lacing.size() << " segments";
    }
  }
}

TEST(write_page_crc, largest_page_and_empty_body) {
  std::string largest = make_page(std::vector<int>(255, 255));
  page_view view = view_of(largest);
  // 27 + 255 header bytes and 255 * 255 body bytes make 65307.
  EXPECT_EQ(view.header_size, 282);
  EXPECT_EQ(view.body_size, 65025);
  EXPECT_EQ(largest.size(), 65307u);

  // Two segments of length 0: a header of 29 bytes and no body.
  std::string empty = make_page({0, 0});
  std::string zeroed = empty;
  zeroed.replace(22, 4, std::string(4, '\0'));
  page_view empty_view = view_of(empty);
  write_page_crc(&empty_view);
  EXPECT_EQ(stored_crc(empty), reference_crc(zeroed));  // the header alone
}

TEST(write_page_crc, body_apart_from_header) {
  const std::string good = make_page({255, 255, 40}, 2, 9);
  // Three segments end the header at byte 30. The body's 550 bytes go to a string of their own, so
  // code that read on past the header instead of following the body pointer would get another
  // checksum.
  std::string header = good.substr(0, 30);
  std::string body = good.substr(30);
  // Spoils the first checksum byte, so that the comparison holds only if the field is written
  // anew.
  header[22] = 'x';
  page_view view{reinterpret_cast<unsigned char*>(header.data()), 30, reinterpret_cast<unsigned char*>(body.data()),
                 static_cast<std::int32_t>(body.size())};
  write_page_crc(&view);
  EXPECT_EQ(header + body, good);
}

// page_checksum reads the page where it lies, its checksum field as zeros:
// pages of the sizes around the checksum code's steps, at any place in a
// buffer, give the checksum they carry whatever the field holds, and the
// bytes stay as they were.
TEST(write_page_crc, page_checksum_counts_the_field_as_zero_where_the_page_lies) {
  for (const std::size_t size : {27u, 31u, 32u, 33u, 47u, 48u, 49u, 127u, 128u, 129u, 4630u, 65307u}) {
    const std::string good = page_of_size(size, 5, 8, static_cast<std::uint32_t>(size));
    for (const std::size_t at : {0u, 1u, 31u}) {
      for (const std::string& field : {std::string(4, '\0'), std::string("\xFF\xFF\xFF\xFF"), good.substr(22, 4)}) {
        std::string buffer = std::string(at, 'x') + good + "tail";
        buffer.replace(at + 22, 4, field);
        const std::string before = buffer;
        const auto* page = reinterpret_cast<const unsigned char*>(buffer.data()) + at;
        EXPECT_EQ(page_checksum(page, size), stored_crc(good)) << size << " bytes at " << at;
        EXPECT_EQ(buffer, before);
      }
    }
  }
}

// No page: nothing is read or written, and the call returns.
TEST(write_page_crc, no_page_is_no_fault) { write_page_crc(nullptr); }

}  // namespace
