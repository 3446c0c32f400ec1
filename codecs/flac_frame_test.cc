// SPDX-License-Identifier: MIT
#include "flac_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "ogg_packets.h"

namespace {

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The CRCs' check values: those of "123456789" (CRC-8 of polynomial 0x07,
// CRC-16/UMTS of 0x8005, both from 0, neither reflected).
TEST(flac_frame, crcs_give_their_check_values) {
  const std::string check = "123456789";
  EXPECT_EQ(flac_crc8(bytes_of(check), check.size()), 0xF4);
  EXPECT_EQ(flac_crc16(bytes_of(check), check.size()), 0xFEE8);
  EXPECT_EQ(flac_crc8(nullptr, 0), 0);
  EXPECT_EQ(flac_crc16(nullptr, 0), 0);
}

// The header's size from its codes and its number's coding, the CRC-8 byte
// counted; 0 for what is no frame header. Each header has room to spare.
TEST(flac_frame, a_header_takes_what_its_codes_and_number_say) {
  struct header_case {
    const char* name;
    std::vector<unsigned char> start;  // the bytes up to the number and beyond
    std::size_t size;
  };
  const std::vector<header_case> cases = {
      {"codes alone, a number of one byte", {0xFF, 0xF8, 0x59, 0x18, 0x05}, 6},
      {"variable block size", {0xFF, 0xF9, 0x59, 0x18, 0x05}, 6},
      {"block size in a byte more (code 6)", {0xFF, 0xF8, 0x69, 0x18, 0x05}, 7},
      {"block size in two bytes more (code 7)", {0xFF, 0xF8, 0x79, 0x18, 0x05}, 8},
      {"sample rate in a byte more (code 12)", {0xFF, 0xF8, 0x5C, 0x18, 0x05}, 7},
      {"sample rate in two bytes more (code 13)", {0xFF, 0xF8, 0x5D, 0x18, 0x05}, 8},
      {"sample rate in two bytes more (code 14)", {0xFF, 0xF8, 0x5E, 0x18, 0x05}, 8},
      {"both in two bytes more", {0xFF, 0xF8, 0x7D, 0x18, 0x05}, 10},
      {"a number of two bytes", {0xFF, 0xF8, 0x59, 0x18, 0xC2, 0x80}, 7},
      {"a number of seven bytes", {0xFF, 0xF9, 0x59, 0x18, 0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 12},
      {"seven bytes and both extras", {0xFF, 0xF9, 0x7D, 0x18, 0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 16},
      {"no sync code", {0xFF, 0xF0, 0x59, 0x18, 0x05}, 0},
      {"block size code 0, reserved", {0xFF, 0xF8, 0x09, 0x18, 0x05}, 0},
      {"sample rate code 15, invalid", {0xFF, 0xF8, 0x5F, 0x18, 0x05}, 0},
      {"channel code 11, reserved", {0xFF, 0xF8, 0x59, 0xB8, 0x05}, 0},
      {"sample size code 3, reserved", {0xFF, 0xF8, 0x59, 0x16, 0x05}, 0},
      {"the reserved bit set", {0xFF, 0xF8, 0x59, 0x19, 0x05}, 0},
      {"a number that begins with a continuation byte", {0xFF, 0xF8, 0x59, 0x18, 0x80}, 0},
      {"a number of two bytes whose second is no continuation", {0xFF, 0xF8, 0x59, 0x18, 0xC2, 0x41}, 0},
      {"a number's lead byte 0xFF", {0xFF, 0xF8, 0x59, 0x18, 0xFF}, 0},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> header = c.start;
    header.resize(20, 0x80);
    EXPECT_EQ(flac_frame_header_size(header.data(), header.size()), c.size);
    // Cut one byte short of its end, it is no header.
    if (c.size != 0) {
      EXPECT_EQ(flac_frame_header_size(header.data(), c.size - 1), 0U);
    }
  }
}

// The frames of the encoders' files (each audio packet one) are right; each
// bit flipped makes a frame wrong, wherever it lies (CRC-16 catches every
// single bit).
TEST(flac_frame, the_encoders_frames_are_right_and_any_bit_flipped_is_caught) {
  for (const char* name : {"flac.oga", "flac_large.oga"}) {
    SCOPED_TRACE(name);
    const std::vector<file_packet> packets = packets_of(read_test_data(name));
    std::size_t frames = 0;
    for (const file_packet& p : packets) {
      if (p.bytes.size() < 2 || static_cast<unsigned char>(p.bytes[0]) != 0xFF) continue;  // headers
      ++frames;
      EXPECT_TRUE(flac_frame_right(bytes_of(p.bytes), p.bytes.size()));
      // The header's CRC-8 is the byte its size ends with.
      const std::size_t header = flac_frame_header_size(bytes_of(p.bytes), p.bytes.size());
      ASSERT_GT(header, 5U);
      EXPECT_EQ(flac_crc8(bytes_of(p.bytes), header - 1), static_cast<unsigned char>(p.bytes[header - 1]));
      for (std::size_t bit = 0; bit < p.bytes.size() * 8; bit += 61) {
        std::string flipped = p.bytes;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_FALSE(flac_frame_right(bytes_of(flipped), flipped.size())) << "bit " << bit;
      }
    }
    EXPECT_GT(frames, 3U);
  }
  // Too short to hold a frame.
  const unsigned char header_only[] = {0xFF, 0xF8, 0x59, 0x18, 0x05, 0x00};
  EXPECT_FALSE(flac_frame_right(header_only, sizeof header_only));
}

}  // namespace
