// SPDX-License-Identifier: MIT
#include "comment_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "header_check.h"
#include "header_place.h"
#include "ogg_packets.h"
#include "stream_codec.h"

namespace {

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A header packet that the scan takes in pieces, and its stream's kind.
struct scanned_header {
  std::string name;
  stream_kind kind;
  std::uint32_t index;
  std::string packet;
};

// Every header that comment_scan takes in pieces, of every stream of the
// encoders' files.
std::vector<scanned_header> comment_headers() {
  std::vector<scanned_header> found;
  for (const char* file : {"vorbis.ogg", "vorbis_tags.ogg", "chained.ogg", "opus.opus", "surround.opus", "flac.oga",
                           "flac_picture.oga", "multiplexed.ogg", "speex.spx", "theora.ogv"}) {
    std::vector<std::uint32_t> serials;
    std::vector<stream_kind> kinds;
    std::vector<std::uint32_t> seen;
    for (const file_packet& p : packets_of(read_test_data(file))) {
      std::size_t s = 0;
      while (s < serials.size() && serials[s] != p.serial) ++s;
      if (s == serials.size()) {
        serials.push_back(p.serial);
        kinds.push_back(stream_kind_of(bytes_of(p.bytes), p.bytes.size()));
        seen.push_back(0);
      }
      const std::uint32_t index = seen[s]++;
      if (index < kinds[s].header_packets && header_in_pieces(kinds[s].what, index)) {
        found.push_back({std::string(file) + " stream " + std::to_string(s) + " header " + std::to_string(index),
                         kinds[s], index, p.bytes});
      }
    }
  }
  return found;
}

// The scan of `packet` fed in pieces of `piece` bytes (the last one
// shorter), asked about byte `asked`.
comment_scan scanned_in_pieces(const scanned_header& h, const std::string& packet, std::size_t piece,
                               std::uint64_t asked = no_byte_asked, unsigned bit = 0) {
  comment_scan scan;
  start_comments(&scan, h.kind, h.index, asked, bit);
  for (std::size_t at = 0; at < packet.size(); at += piece) {
    scan_comments(&scan, bytes_of(packet) + at, std::min(piece, packet.size() - at));
  }
  return scan;
}

void expect_same_verdict(const header_verdict& got, const header_verdict& whole, const std::string& row) {
  EXPECT_EQ(got.whole, whole.whole) << row;
  EXPECT_STREQ(got.header, whole.header) << row;
  EXPECT_STREQ(got.field != nullptr ? got.field : "(none)", whole.field != nullptr ? whole.field : "(none)") << row;
}

TEST(comment_scan, the_encoders_comment_headers_are_found_and_whole) {
  const std::vector<scanned_header> headers = comment_headers();
  // Vorbis 1 each (5 streams), Opus 2, FLAC 2 + 4 + 2, Speex 1, Theora 1.
  ASSERT_EQ(headers.size(), 5u + 2u + 8u + 1u + 1u);
  for (const scanned_header& h : headers) {
    EXPECT_TRUE(check_header(h.kind, h.index, bytes_of(h.packet), h.packet.size()).whole) << h.name;
  }
}

// Every comment header of the encoders' files, whole and with each bit of
// its first 160 bytes flipped in turn, with a few bytes more or less, fed
// in pieces of every size from 1 byte to the whole: the verdict is the one
// on the packet whole, and so is the place of the flipped byte.
TEST(comment_scan, pieces_of_every_size_give_the_verdict_on_the_whole) {
  for (const scanned_header& h : comment_headers()) {
    std::vector<std::pair<std::string, std::string>> packets = {
        {"as written", h.packet},
        {"one byte more", h.packet + '\0'},
        {"one byte less", h.packet.substr(0, h.packet.size() - 1)},
        {"four bytes less", h.packet.substr(0, h.packet.size() - 4)}};
    for (std::size_t at = 0; at < std::min<std::size_t>(h.packet.size(), 160); ++at) {
      for (unsigned bit = 0; bit < 8; ++bit) {
        std::string flipped = h.packet;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
        packets.push_back({"byte " + std::to_string(at) + " bit " + std::to_string(bit), flipped});
      }
    }
    for (const auto& [what, packet] : packets) {
      const header_verdict whole = check_header(h.kind, h.index, bytes_of(packet), packet.size());
      for (std::size_t piece = 1; piece <= packet.size(); ++piece) {
        const comment_scan scan = scanned_in_pieces(h, packet, piece);
        expect_same_verdict(comments_verdict(scan), whole,
                            h.name + ", " + what + ", pieces of " + std::to_string(piece));
        ASSERT_EQ(comments_whole(scan), whole.whole) << h.name << ", " << what;
      }
    }
  }
}

TEST(comment_scan, a_byte_asked_about_is_placed_as_on_the_packet_whole) {
  for (const scanned_header& h : comment_headers()) {
    std::size_t in_text = 0;
    for (std::size_t at = 0; at < h.packet.size(); ++at) {
      const unsigned bit = at % 8;
      const header_place whole = place_in_header(h.kind, h.index, bytes_of(h.packet), h.packet.size(), at, bit);
      ASSERT_NE(whole.field, nullptr) << h.name << " byte " << at;
      in_text += whole.in_text ? 1 : 0;
      for (const std::size_t piece :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, h.packet.size()}) {
        const header_place got = comments_place(scanned_in_pieces(h, h.packet, piece, at, bit));
        const std::string row = h.name + " byte " + std::to_string(at) + ", pieces of " + std::to_string(piece);
        EXPECT_EQ(got.in_text, whole.in_text) << row;
        EXPECT_STREQ(got.header, whole.header) << row;
        EXPECT_STREQ(got.field, whole.field) << row;
      }
    }
    // Each of these holds some text (the vendor, a comment, a picture,
    // padding), but for a seek table.
    if (h.packet[0] != '\x03' && h.packet[0] != '\x83') {
      EXPECT_GT(in_text, 0u) << h.name;
    }
  }
}

// A comment packet of cover art, far larger than a walk's window: a
// picture of 600,000 bytes (as Vorbis and Opus carry it, base64 text in a
// comment; in FLAC, a PICTURE block), scanned in pieces as pages of
// 255-byte segments bring them, and in pieces of uneven sizes.
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string be32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
  return s;
}

TEST(comment_scan, cover_art_of_any_size_is_scanned_in_pieces) {
  constexpr std::uint32_t picture = 600000;
  const std::string art = "METADATA_BLOCK_PICTURE=" + std::string(picture, 'Q');
  const std::string vendor = "Xiph.Org libVorbis I 20200704 (Reducing Environment)";
  // `grown`: the picture's comment (Vorbis) or data (FLAC) said to be so
  // many bytes longer.
  const auto vorbis_of = [&](std::uint32_t grown) {
    return std::string("\x03vorbis", 7) + le32(static_cast<std::uint32_t>(vendor.size())) + vendor + le32(2) +
           le32(10) + "TITLE=Eins" + le32(static_cast<std::uint32_t>(art.size()) + grown) + art + '\x01';
  };
  const auto flac_of = [&](std::uint32_t grown) {
    const std::string body = be32(3) + be32(9) + "image/png" + be32(0) + be32(600) + be32(600) + be32(24) + be32(0) +
                             be32(picture + grown) + std::string(picture, '\x89');
    const auto block = static_cast<std::uint32_t>(body.size());
    // PICTURE, the stream's last header.
    return std::string(1, '\x86') + static_cast<char>(block >> 16) + static_cast<char>(block >> 8) +
           static_cast<char>(block) + body;
  };

  const stream_kind vorbis_kind = {codec::vorbis, 3, true, 2};
  const stream_kind flac_kind = {codec::flac, 4, true, 0};
  struct art_case {
    const char* what;
    stream_kind kind;
    std::uint32_t index;
    std::string packet;
    std::size_t text_at;   // a byte of the picture
    std::size_t field_at;  // a byte of a length
    bool text_reached;     // the scan comes to the picture (it stops at a fault before it)
    bool whole;
    const char* field;
  };
  const std::vector<art_case> cases = {
      {"Vorbis comment with a picture", vorbis_kind, 1, vorbis_of(0), 300000, 7, true, true, nullptr},
      // It takes in the framing bit.
      {"its length one byte more", vorbis_kind, 1, vorbis_of(1), 300000, 7, true, false, "Framing-Bit"},
      {"its length 2^31 bytes more", vorbis_kind, 1, vorbis_of(1u << 31), 300000, 7, true, false, "Kommentarlaenge"},
      {"FLAC PICTURE", flac_kind, 3, flac_of(0), 300000, 1, true, true, nullptr},
      {"its data one byte shorter than its block", flac_kind, 3, flac_of(-1u), 300000, 1, true, false, "Blocklaenge"},
      {"its data one byte longer", flac_kind, 3, flac_of(1), 300000, 1, false, false, "Laenge der Bilddaten"},
  };
  for (const art_case& c : cases) {
    const header_verdict whole = check_header(c.kind, c.index, bytes_of(c.packet), c.packet.size());
    EXPECT_EQ(whole.whole, c.whole) << c.what;
    if (c.field != nullptr) {
      EXPECT_STREQ(whole.field, c.field) << c.what;
    }
    const scanned_header h{c.what, c.kind, c.index, c.packet};
    for (const std::size_t piece : {std::size_t{1}, std::size_t{255}, std::size_t{65025}, std::size_t{262144}}) {
      expect_same_verdict(comments_verdict(scanned_in_pieces(h, c.packet, piece)), whole,
                          std::string(c.what) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(comments_place(scanned_in_pieces(h, c.packet, piece, c.text_at)).in_text, c.text_reached) << c.what;
      EXPECT_FALSE(comments_place(scanned_in_pieces(h, c.packet, piece, c.field_at)).in_text) << c.what;
    }
    // Uneven pieces, each of 1 to 5,000 bytes.
    comment_scan scan;
    start_comments(&scan, c.kind, c.index, c.text_at);
    std::uint32_t state = 7;
    for (std::size_t at = 0; at < c.packet.size();) {
      state = state * 1664525u + 1013904223u;
      const std::size_t n = std::min<std::size_t>(1 + state % 5000, c.packet.size() - at);
      scan_comments(&scan, bytes_of(c.packet) + at, n);
      at += n;
    }
    expect_same_verdict(comments_verdict(scan), whole, std::string(c.what) + ", uneven pieces");
    EXPECT_EQ(comments_place(scan).in_text, c.text_reached) << c.what;
  }
}

// Seek points rise by sample number, placeholders (all bits set) last.
TEST(comment_scan, flac_seek_points_rise_and_placeholders_come_last) {
  const auto point = [](std::uint64_t sample) {
    std::string s(18, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(sample >> (8 * (7 - i)));
    return s;
  };
  constexpr std::uint64_t placeholder = UINT64_MAX;
  const std::vector<std::pair<std::vector<std::uint64_t>, bool>> cases = {
      {{0, 44100, 88200}, true},  {{0, 44100, placeholder, placeholder}, true},
      {{placeholder}, true},      {{0, 88200, 44100}, false},
      {{0, 44100, 44100}, false}, {{0, placeholder, 44100}, false},
  };
  const stream_kind kind = {codec::flac, 0, false, 0};
  for (const auto& [samples, rising] : cases) {
    std::string points;
    for (const std::uint64_t s : samples) points += point(s);
    const auto length = static_cast<std::uint32_t>(points.size());
    const std::string block = std::string(1, '\x03') + static_cast<char>(length >> 16) +
                              static_cast<char>(length >> 8) + static_cast<char>(length) + points;
    const header_verdict v = check_header(kind, 2, bytes_of(block), block.size());
    EXPECT_EQ(v.whole, rising) << samples.size() << " points";
    if (!rising) {
      EXPECT_STREQ(v.field, "Seekpunkte");
    }
  }
}

}  // namespace
