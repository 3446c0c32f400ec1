// SPDX-License-Identifier: MIT
#include "header_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "header_place.h"
#include "ogg_packets.h"
#include "stream_codec.h"

namespace {

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

stream_kind kind_of(const std::string& first_packet) {
  return stream_kind_of(bytes_of(first_packet), first_packet.size());
}

// The header packets of the first stream of one of the encoders' files.
std::vector<std::string> headers_of(const char* name) {
  const std::string file = read_test_data(name);
  const std::vector<file_packet> first = first_stream_packets(file, 1);
  if (first.empty()) return {};
  std::vector<std::string> headers;
  for (const file_packet& p : first_stream_packets(file, kind_of(first[0].bytes).header_packets))
    headers.push_back(p.bytes);
  return headers;
}

header_verdict check(const stream_kind& kind, std::uint32_t index, const std::string& packet) {
  return check_header(kind, index, bytes_of(packet), packet.size());
}

std::string with_flipped(std::string packet, std::size_t at, unsigned char mask) {
  packet[at] = static_cast<char>(packet[at] ^ mask);
  return packet;
}

// Every stream of the encoders' files: its codec and headers told from its
// first packet, each header whole, and the headers ending at the last.
TEST(stream_codec, real_encoders_streams_are_told_and_their_headers_whole) {
  struct stream_case {
    const char* file;
    std::size_t stream;  // the how-manieth stream of the file, from 0
    codec what;
    std::uint32_t headers;
  };
  const std::vector<stream_case> cases = {
      {"vorbis.ogg", 0, codec::vorbis, 3},    {"vorbis_tags.ogg", 0, codec::vorbis, 3},
      {"opus.opus", 0, codec::opus, 2},       {"surround.opus", 0, codec::opus, 2},
      {"flac.oga", 0, codec::flac, 3},        {"flac_picture.oga", 0, codec::flac, 5},
      {"speex.spx", 0, codec::speex, 2},      {"theora.ogv", 0, codec::theora, 3},
      {"multiplexed.ogg", 0, codec::flac, 3}, {"multiplexed.ogg", 1, codec::vorbis, 3},
      {"chained.ogg", 0, codec::vorbis, 3},   {"chained.ogg", 1, codec::vorbis, 3},
  };
  for (const stream_case& c : cases) {
    const std::vector<file_packet> packets = packets_of(read_test_data(c.file));
    // The streams in the order their first packets come.
    std::vector<std::uint32_t> serials;
    for (const file_packet& p : packets) {
      if (std::find(serials.begin(), serials.end(), p.serial) == serials.end()) serials.push_back(p.serial);
    }
    ASSERT_LT(c.stream, serials.size()) << c.file;
    std::vector<std::string> stream;
    for (const file_packet& p : packets) {
      if (p.serial == serials[c.stream]) stream.push_back(p.bytes);
    }
    const stream_kind kind = kind_of(stream[0]);
    EXPECT_EQ(kind.what, c.what) << c.file << " stream " << c.stream;
    EXPECT_EQ(kind.header_packets, c.headers) << c.file << " stream " << c.stream;
    EXPECT_TRUE(kind.header_count_known) << c.file;
    for (std::uint32_t i = 0; i < c.headers; ++i) {
      const header_verdict v = check(kind, i, stream[i]);
      EXPECT_TRUE(v.whole) << c.file << " stream " << c.stream << " header " << i << ": " << v.header << ", "
                           << (v.field != nullptr ? v.field : "");
      EXPECT_EQ(ends_headers(kind, i, bytes_of(stream[i]), stream[i].size()), i + 1 == c.headers) << c.file << i;
    }
    // The first packet after the headers is audio or video, no header.
    EXPECT_FALSE(check(kind, c.headers, stream[c.headers]).whole) << c.file;
  }
}

// First packets made to show what the count of headers rests on.
TEST(stream_codec, the_count_of_headers_is_what_the_first_packet_gives) {
  std::string flac = headers_of("flac.oga")[0];
  std::string speex = headers_of("speex.spx")[0];
  struct kind_case {
    const char* what;
    std::string packet;
    codec expected;
    std::uint32_t headers;
    bool known;
  };
  const std::vector<kind_case> cases = {
      {"FLAC giving 0 headers after it: not known", with_flipped(flac, 8, 0x02), codec::flac, 1, false},
      {"FLAC giving 258", with_flipped(flac, 7, 0x01), codec::flac, 259, true},
      {"FLAC of mapping version 2", with_flipped(flac, 5, 0x03), codec::unknown, 0, false},
      {"FLAC cut before its count", flac.substr(0, 8), codec::unknown, 0, false},
      {"Speex naming 2 extra headers", with_flipped(speex, 68, 0x02), codec::speex, 4, true},
      {"Speex naming 2^31 extra headers", with_flipped(speex, 71, 0x80), codec::speex, 2, false},
      {"Speex cut short", speex.substr(0, 79), codec::unknown, 0, false},
      {"Vorbis whose first byte is not 1", with_flipped(headers_of("vorbis.ogg")[0], 0, 0x02), codec::unknown, 0,
       false},
      {"Theora", headers_of("theora.ogv")[0], codec::theora, 3, true},
      {"a Skeleton stream's first packet", std::string("fishead\0\3\0\0\0", 12), codec::unknown, 0, false},
      {"nothing", std::string(), codec::unknown, 0, false},
  };
  for (const kind_case& c : cases) {
    const stream_kind kind = kind_of(c.packet);
    EXPECT_EQ(kind.what, c.expected) << c.what;
    EXPECT_EQ(kind.header_packets, c.headers) << c.what;
    EXPECT_EQ(kind.header_count_known, c.known) << c.what;
  }
}

// FLAC whose first packet gives no count: its headers end at the metadata
// block with the last-block flag, and the check cannot hold the blocks to
// the flag.
TEST(stream_codec, flac_with_no_count_ends_its_headers_at_the_last_block_flag) {
  std::vector<std::string> headers = headers_of("flac_picture.oga");
  ASSERT_EQ(headers.size(), 5u);
  headers[0][8] = 0;  // the count, 4, taken out
  const stream_kind kind = kind_of(headers[0]);
  ASSERT_FALSE(kind.header_count_known);
  for (std::uint32_t i = 0; i < headers.size(); ++i) {
    EXPECT_TRUE(check(kind, i, headers[i]).whole) << i;
    EXPECT_EQ(ends_headers(kind, i, bytes_of(headers[i]), headers[i].size()), i == 4) << i;
  }
  // A block with the flag where it does not belong is whole to the check;
  // the walk takes the headers to end there.
  const std::string flagged = with_flipped(headers[2], 0, 0x80);
  EXPECT_TRUE(check(kind, 2, flagged).whole);
  EXPECT_TRUE(ends_headers(kind, 2, bytes_of(flagged), flagged.size()));
  // STREAMINFO with the flag: no metadata blocks follow.
  headers[0][13] = static_cast<char>(0x80);
  EXPECT_TRUE(check(kind_of(headers[0]), 0, headers[0]).whole);
  EXPECT_TRUE(ends_headers(kind_of(headers[0]), 0, bytes_of(headers[0]), headers[0].size()));
}

struct flip {
  std::size_t at;
  unsigned char mask;
};

// A header packet damaged: bytes flipped, and bytes added at its end
// (zeros) or taken off (resize below 0).
struct damage_case {
  const char* file;
  std::uint32_t index;
  std::vector<flip> flips;
  int resize;
  const char* header;
  const char* field;  // null: only that the header is not whole
};

std::string damaged(std::string packet, const damage_case& c) {
  for (const flip& f : c.flips) packet[f.at] = static_cast<char>(packet[f.at] ^ f.mask);
  if (c.resize > 0) packet.append(static_cast<std::size_t>(c.resize), '\0');
  if (c.resize < 0) packet.resize(packet.size() - static_cast<std::size_t>(-c.resize));
  return packet;
}

// Each row damages one field of a real encoder's header, and the check
// names the header and the field. The stream's kind is told from its
// first packet as damaged; where that is no longer told (its prefix
// damaged), the check is given the codec the stream had.
TEST(header_check, a_damaged_field_is_named) {
  const std::vector<damage_case> cases = {
      // Vorbis identification header: 2 channels, 22050 Hz, blocks of 2^9 and 2^10.
      {"vorbis.ogg", 0, {{1, 0x20}}, 0, "Identifikations-Header", "Kennung"},
      {"vorbis.ogg", 0, {{7, 0x01}}, 0, "Identifikations-Header", "Version"},
      {"vorbis.ogg", 0, {{11, 0x02}}, 0, "Identifikations-Header", "Kanalzahl"},
      {"vorbis.ogg", 0, {{12, 0x22}, {13, 0x56}}, 0, "Identifikations-Header", "Abtastrate"},
      {"vorbis.ogg", 0, {{28, 0x02}}, 0, "Identifikations-Header", "Blockgroessen"},  // 2^11 before 2^10
      {"vorbis.ogg", 0, {{28, 0x40}}, 0, "Identifikations-Header", "Blockgroessen"},  // 2^14
      {"vorbis.ogg", 0, {{28, 0x08}}, 0, "Identifikations-Header", "Blockgroessen"},  // 2^1
      {"vorbis.ogg", 0, {{29, 0x01}}, 0, "Identifikations-Header", "Framing-Bit"},
      {"vorbis.ogg", 0, {}, 1, "Identifikations-Header", "Laenge"},
      // Vorbis comment header: vendor (52 bytes), two comments of 22 and 16.
      {"vorbis_tags.ogg", 1, {{0, 0x01}}, 0, "Kommentar-Header", "Kennung"},
      {"vorbis_tags.ogg", 1, {{7, 0x40}}, 0, "Kommentar-Header", "Laenge der Herstellerkennung"},
      {"vorbis_tags.ogg", 1, {{63, 0x04}}, 0, "Kommentar-Header", "Zahl der Kommentare"},
      {"vorbis_tags.ogg", 1, {{67, 0x20}}, 0, "Kommentar-Header", "Kommentarlaenge"},
      {"vorbis_tags.ogg", 1, {{71 + 6, 0x01}}, 0, "Kommentar-Header", "Kommentarname"},  // "ARTIST<"
      {"vorbis_tags.ogg", 1, {{113, 0x01}}, 0, "Kommentar-Header", "Framing-Bit"},
      {"vorbis_tags.ogg", 1, {}, -1, "Kommentar-Header", "Framing-Bit"},
      // Vorbis setup header: 34 codebooks, the first of 1 dimension and 64 entries.
      {"vorbis.ogg", 2, {{1, 0x01}}, 0, "Setup-Header", "Kennung"},
      {"vorbis.ogg", 2, {{8, 0x01}}, 0, "Setup-Header", "Codebuch: Synchronmuster"},
      {"vorbis.ogg", 2, {{11, 0x01}}, 0, "Setup-Header", "Codebuch: Dimensionen"},
      {"vorbis.ogg", 2, {{13, 0x40}}, 0, "Setup-Header", "Codebuch: Eintraege"},
      {"vorbis.ogg", 2, {{7, 0x40}}, 0, "Setup-Header", nullptr},  // 98 codebooks
      {"vorbis.ogg", 2, {}, 1, "Setup-Header", "Rest nach dem Framing-Bit"},
      {"vorbis.ogg", 2, {}, -1, "Setup-Header", nullptr},
      // OpusHead: 2 channels, mapping family 0.
      {"opus.opus", 0, {{0, 0x20}}, 0, "OpusHead", "Kennung"},
      {"opus.opus", 0, {{8, 0x10}}, 0, "OpusHead", "Version"},
      {"opus.opus", 0, {{9, 0x02}}, 0, "OpusHead", "Kanalzahl"},
      {"opus.opus", 0, {{9, 0x01}}, 0, "OpusHead", "Kanalzahl"},  // 3 channels in family 0
      {"opus.opus", 0, {{18, 0x01}}, 0, "OpusHead", "Laenge"},    // family 1 with no table
      {"opus.opus", 0, {{18, 0x10}}, 0, "OpusHead", "Kanal-Mapping-Familie"},
      {"opus.opus", 0, {}, -1, "OpusHead", "Laenge"},
      // OpusHead of 6 channels, family 1: 4 streams, 2 coupled, table 0 4 1 2 3 5.
      {"surround.opus", 0, {{19, 0x04}}, 0, "OpusHead", "Zahl der Streams"},              // 0
      {"surround.opus", 0, {{20, 0x04}}, 0, "OpusHead", "Zahl der gekoppelten Streams"},  // 6 of 4
      {"surround.opus", 0, {{26, 0x08}}, 0, "OpusHead", "Kanal-Mapping-Tabelle"},         // 13 of 6
      {"surround.opus", 0, {{9, 0x08}}, 0, "OpusHead", "Kanalzahl"},                      // 14 in family 1
      {"surround.opus", 0, {{9, 0x01}}, 0, "OpusHead", "Kanal-Mapping-Tabelle"},          // 7: the table is short
      {"surround.opus", 0, {{18, 0x02}}, 0, "OpusHead", "Demixing-Matrix"},               // family 3: no matrix
      // OpusTags: vendor (31 bytes), two comments, padding.
      {"opus.opus", 1, {{0, 0x01}}, 0, "OpusTags", "Kennung"},
      {"opus.opus", 1, {{11, 0x01}}, 0, "OpusTags", "Laenge der Herstellerkennung"},
      {"opus.opus", 1, {{43, 0x01}}, 0, "OpusTags", "Kommentarname"},  // a third, empty, from the padding
      {"opus.opus", 1, {{50, 0x01}}, 0, "OpusTags", "Kommentarlaenge"},
      // The Ogg FLAC header with STREAMINFO: 2 headers after it.
      {"flac.oga", 0, {{0, 0x01}}, 0, "Ogg-FLAC-Header", "Kennung"},
      {"flac.oga", 0, {{6, 0x01}}, 0, "Ogg-FLAC-Header", "Unterversion"},
      {"flac.oga", 0, {{9, 0x20}}, 0, "Ogg-FLAC-Header", "fLaC-Kennung"},
      {"flac.oga", 0, {}, 1, "Ogg-FLAC-Header", "Laenge"},
      {"flac.oga", 0, {{13, 0x01}}, 0, "STREAMINFO", "Blocktyp"},
      {"flac.oga", 0, {{16, 0x01}}, 0, "STREAMINFO", "Blocklaenge"},
      {"flac.oga", 0, {{13, 0x80}}, 0, "STREAMINFO", "Letzter-Block-Flag"},
      {"flac.oga", 0, {{17, 0x04}, {18, 0x80}}, 0, "STREAMINFO", "kleinste Blockgroesse"},  // 0
      {"flac.oga", 0, {{17, 0x08}}, 0, "STREAMINFO", "groesste Blockgroesse"},              // least 3200, most 1152
      {"flac.oga", 0, {{21, 0x10}}, 0, "STREAMINFO", "kleinste Framegroesse"},
      {"flac.oga", 0, {{27, 0x01}, {28, 0xF4}}, 0, "STREAMINFO", "Abtastrate"},
      {"flac.oga", 0, {{30, 0xE0}}, 0, "STREAMINFO", "Bits pro Sample"},  // 2
      // FLAC metadata blocks: VORBIS_COMMENT (vendor 32 bytes, no comments), SEEKTABLE (last).
      {"flac.oga", 1, {{0, 0x40}}, 0, "Metadatenblock", "Blocktyp"},  // 68, reserved
      {"flac.oga", 1, {{0, 0x7B}}, 0, "Metadatenblock", "Blocktyp"},  // 127
      {"flac.oga", 1, {{0, 0x04}}, 0, "Metadatenblock", "Blocktyp"},  // 0, a second STREAMINFO
      {"flac.oga", 1, {{0, 0x80}}, 0, "Metadatenblock VORBIS_COMMENT", "Letzter-Block-Flag"},
      {"flac.oga", 1, {{3, 0x01}}, 0, "Metadatenblock VORBIS_COMMENT", "Blocklaenge"},
      {"flac.oga", 1, {{3, 0x80}}, 0, "Metadatenblock VORBIS_COMMENT", "Blocklaenge"},
      {"flac.oga", 1, {{4, 0x40}}, 0, "Metadatenblock VORBIS_COMMENT", "Laenge der Herstellerkennung"},
      {"flac.oga", 1, {{40, 0x01}}, 0, "Metadatenblock VORBIS_COMMENT", "Zahl der Kommentare"},
      {"flac.oga", 1, {}, 1, "Metadatenblock VORBIS_COMMENT", "Blocklaenge"},
      {"flac.oga", 2, {{0, 0x80}}, 0, "Metadatenblock SEEKTABLE", "Letzter-Block-Flag"},
      {"flac.oga", 2, {{3, 0x01}}, 0, "Metadatenblock SEEKTABLE", "Blocklaenge"},
      // flac_picture.oga: VORBIS_COMMENT, SEEKTABLE, PICTURE (PNG of 74 bytes), PADDING (64, last).
      {"flac_picture.oga", 1, {{40, 0x04}}, 0, "Metadatenblock VORBIS_COMMENT", "Zahl der Kommentare"},
      {"flac_picture.oga", 1, {{44, 0x20}}, 0, "Metadatenblock VORBIS_COMMENT", "Kommentarlaenge"},
      {"flac_picture.oga", 1, {{54, 0x01}}, 0, "Metadatenblock VORBIS_COMMENT", "Kommentarname"},  // "ARTIST<"
      {"flac_picture.oga", 3, {{7, 0x20}}, 0, "Metadatenblock PICTURE", "Bildtyp"},                // 35
      {"flac_picture.oga", 3, {{10, 0x01}}, 0, "Metadatenblock PICTURE", "Laenge des MIME-Typs"},
      {"flac_picture.oga", 3, {{23, 0x01}}, 0, "Metadatenblock PICTURE", "Laenge der Beschreibung"},
      {"flac_picture.oga", 3, {{54, 0x01}}, 0, "Metadatenblock PICTURE", "Laenge der Bilddaten"},
      {"flac_picture.oga", 3, {{55, 0x08}}, 0, "Metadatenblock PICTURE", "Blocklaenge"},  // 66 bytes of 74
      {"flac_picture.oga", 3, {}, -1, "Metadatenblock PICTURE", "Blocklaenge"},
      {"flac_picture.oga", 4, {{0, 0x80}}, 0, "Metadatenblock PADDING", "Letzter-Block-Flag"},
      // Speex header: wideband, 16000 Hz, 1 channel, 1 frame of 320 samples a packet.
      {"speex.spx", 0, {{0, 0x20}}, 0, "Speex-Header", "Kennung"},
      {"speex.spx", 0, {{8, 0x80}}, 0, "Speex-Header", "Versionstext"},
      {"speex.spx", 0, {{27, 0x31}}, 0, "Speex-Header", "Versionstext"},  // "1.2.1" ... "1"
      {"speex.spx", 0, {{28, 0x02}}, 0, "Speex-Header", "Versionsnummer"},
      {"speex.spx", 0, {{32, 0x01}}, 0, "Speex-Header", "Header-Groesse"},
      {"speex.spx", 0, {{36, 0x80}, {37, 0x3E}}, 0, "Speex-Header", "Abtastrate"},
      {"speex.spx", 0, {{39, 0x80}}, 0, "Speex-Header", "Abtastrate"},
      {"speex.spx", 0, {{40, 0x02}}, 0, "Speex-Header", "Modus"},
      {"speex.spx", 0, {{44, 0x01}}, 0, "Speex-Header", "Bitstream-Version"},
      {"speex.spx", 0, {{48, 0x01}}, 0, "Speex-Header", "Kanalzahl"},
      {"speex.spx", 0, {{48, 0x02}}, 0, "Speex-Header", "Kanalzahl"},
      {"speex.spx", 0, {{55, 0x01}}, 0, "Speex-Header", "Bitrate"},
      {"speex.spx", 0, {{56, 0x01}}, 0, "Speex-Header", "Framegroesse"},
      {"speex.spx", 0, {{60, 0x02}}, 0, "Speex-Header", "VBR"},
      {"speex.spx", 0, {{64, 0x01}}, 0, "Speex-Header", "Frames pro Paket"},
      {"speex.spx", 0, {{68, 0x20}}, 0, "Speex-Header", "Zusatz-Header"},
      {"speex.spx", 0, {{76, 0x01}}, 0, "Speex-Header", "Reserviert"},
      {"speex.spx", 0, {}, 1, "Speex-Header", "Laenge"},
      // Speex comments: vendor (24 bytes), no comments.
      {"speex.spx", 1, {{0, 0x40}}, 0, "Kommentar-Header", "Laenge der Herstellerkennung"},
      {"speex.spx", 1, {{28, 0x01}}, 0, "Kommentar-Header", "Zahl der Kommentare"},
      {"speex.spx", 1, {}, 1, "Kommentar-Header", "Rest nach den Kommentaren"},
      // Theora identification header: frame 4x3 macroblocks, picture 60x44 at (0, 4), 5 frames a second.
      {"theora.ogv", 0, {{0, 0x01}}, 0, "Identifikations-Header", "Kennung"},
      {"theora.ogv", 0, {{7, 0x01}}, 0, "Identifikations-Header", "Version"},
      {"theora.ogv", 0, {{8, 0x04}}, 0, "Identifikations-Header", "Version"},
      {"theora.ogv", 0, {{11, 0x04}}, 0, "Identifikations-Header", "Framegroesse"},
      {"theora.ogv", 0, {{16, 0x40}}, 0, "Identifikations-Header", "Bildausschnitt"},
      {"theora.ogv", 0, {{21, 0x08}}, 0, "Identifikations-Header", "Bildausschnitt"},
      {"theora.ogv", 0, {{20, 0x08}}, 0, "Identifikations-Header", "Bildausschnitt"},
      {"theora.ogv", 0, {{25, 0x05}}, 0, "Identifikations-Header", "Bildrate"},
      {"theora.ogv", 0, {{29, 0x01}}, 0, "Identifikations-Header", "Bildrate"},
      {"theora.ogv", 0, {{36, 0x04}}, 0, "Identifikations-Header", "Farbraum"},
      {"theora.ogv", 0, {{41, 0x08}}, 0, "Identifikations-Header", "Pixelformat"},
      {"theora.ogv", 0, {{41, 0x01}}, 0, "Identifikations-Header", "Reserviert"},
      {"theora.ogv", 0, {}, -1, "Identifikations-Header", "Laenge"},
      // Theora comments: vendor "ffmpeg", one comment of 22 bytes.
      {"theora.ogv", 1, {{0, 0x02}}, 0, "Kommentar-Header", "Kennung"},
      {"theora.ogv", 1, {{7, 0x40}}, 0, "Kommentar-Header", "Laenge der Herstellerkennung"},
      {"theora.ogv", 1, {{17, 0x02}}, 0, "Kommentar-Header", "Zahl der Kommentare"},
      {"theora.ogv", 1, {{21, 0x40}}, 0, "Kommentar-Header", "Kommentarlaenge"},
      {"theora.ogv", 1, {}, 1, "Kommentar-Header", "Rest nach den Kommentaren"},
      // Theora setup header.
      {"theora.ogv", 2, {{0, 0x01}}, 0, "Setup-Header", "Kennung"},
      {"theora.ogv", 2, {}, -1, "Setup-Header", "Huffman-Tabellen"},
      {"theora.ogv", 2, {}, 1, "Setup-Header", "Rest nach den Huffman-Tabellen"},
  };
  for (const damage_case& c : cases) {
    const std::vector<std::string> headers = headers_of(c.file);
    ASSERT_LT(c.index, headers.size()) << c.file;
    const std::string packet = damaged(headers[c.index], c);
    stream_kind kind = kind_of(c.index == 0 ? packet : headers[0]);
    if (kind.what == codec::unknown) kind = kind_of(headers[0]);
    const header_verdict v = check(kind, c.index, packet);
    const std::string row = std::string(c.file) + " header " + std::to_string(c.index) + ", " +
                            (c.field != nullptr ? c.field : "(any field)");
    EXPECT_FALSE(v.whole) << row;
    ASSERT_NE(v.header, nullptr) << row;
    EXPECT_STREQ(v.header, c.header) << row;
    if (c.field != nullptr) {
      EXPECT_STREQ(v.field != nullptr ? v.field : "(none)", c.field) << row;
    }
  }
}

struct place_case {
  const char* file;
  std::uint32_t index;
  std::size_t at;
  unsigned bit;
  bool in_text;
  const char* header;
  const char* field;
};

// A flipped bit in text leaves the header whole, and its place is told as
// text; elsewhere the place names the header and field. Each row flips the
// bit and checks the verdict too: whole where the field can take any value.
TEST(header_place, a_byte_is_placed_in_its_header_and_field) {
  const std::vector<place_case> cases = {
      {"vorbis_tags.ogg", 1, 20, 0, true, "Kommentar-Header", "Herstellerkennung"},
      {"vorbis_tags.ogg", 1, 80, 3, true, "Kommentar-Header", "Kommentartext"},  // in "Brendlum"
      {"vorbis_tags.ogg", 1, 71, 0, true, "Kommentar-Header", "Kommentartext"},  // the name's first letter
      {"opus.opus", 1, 20, 0, true, "OpusTags", "Herstellerkennung"},
      {"opus.opus", 1, 60, 1, true, "OpusTags", "Kommentartext"},
      {"opus.opus", 1, 700, 7, true, "OpusTags", "Fuellbytes"},
      {"flac_picture.oga", 1, 10, 0, true, "Metadatenblock VORBIS_COMMENT", "Herstellerkennung"},
      {"flac_picture.oga", 3, 12, 0, true, "Metadatenblock PICTURE", "MIME-Typ"},
      {"flac_picture.oga", 3, 26, 2, true, "Metadatenblock PICTURE", "Beschreibung"},
      {"flac_picture.oga", 3, 100, 4, true, "Metadatenblock PICTURE", "Bilddaten"},
      {"flac_picture.oga", 4, 30, 0, true, "Metadatenblock PADDING", "Fuellbytes"},
      {"speex.spx", 1, 10, 0, true, "Kommentar-Header", "Herstellerkennung"},
      {"theora.ogv", 1, 12, 0, true, "Kommentar-Header", "Herstellerkennung"},
      {"theora.ogv", 1, 40, 0, true, "Kommentar-Header", "Kommentartext"},
      // Fields that take any value: the header stays whole, and the bit is no text.
      {"opus.opus", 0, 16, 0, false, "OpusHead", "Ausgabeverstaerkung"},
      {"opus.opus", 0, 17, 6, false, "OpusHead", "Ausgabeverstaerkung"},
      {"opus.opus", 0, 10, 0, false, "OpusHead", "Vorlauf"},
      {"opus.opus", 0, 13, 0, false, "OpusHead", "Eingangsabtastrate"},
      {"surround.opus", 0, 22, 0, false, "OpusHead", "Kanal-Mapping-Tabelle"},  // 4 to 5
      {"vorbis.ogg", 0, 17, 0, false, "Identifikations-Header", "Bitraten"},
      {"flac.oga", 0, 40, 0, false, "STREAMINFO", "MD5-Summe"},
      {"flac.oga", 0, 33, 0, false, "STREAMINFO", "Gesamtzahl der Samples"},
      {"flac.oga", 0, 29, 7, false, "STREAMINFO", "Abtastrate"},  // 8000 to 8008
      {"flac.oga", 0, 29, 3, false, "STREAMINFO", "Kanalzahl"},
      {"flac.oga", 0, 29, 0, false, "STREAMINFO", "Bits pro Sample"},  // 16 to 32
      {"flac.oga", 0, 8, 0, false, "Ogg-FLAC-Header", "Zahl der Header-Pakete"},
      {"flac.oga", 2, 8, 0, false, "Metadatenblock SEEKTABLE", "Seekpunkte"},
      {"flac_picture.oga", 3, 40, 0, false, "Metadatenblock PICTURE", "Bildmasse"},
      {"theora.ogv", 0, 32, 0, false, "Identifikations-Header", "Seitenverhaeltnis"},
      {"theora.ogv", 0, 40, 7, false, "Identifikations-Header", "Qualitaet"},
      {"speex.spx", 0, 55, 7, false, "Speex-Header", "Bitrate"},  // -1 to 2^31 - 1
      {"vorbis.ogg", 2, 9, 0, false, "Setup-Header", "Codebuch: Synchronmuster"},
  };
  for (const place_case& c : cases) {
    const std::vector<std::string> headers = headers_of(c.file);
    ASSERT_LT(c.index, headers.size()) << c.file;
    const std::string& packet = headers[c.index];
    const stream_kind kind = kind_of(headers[0]);
    const std::string row = std::string(c.file) + " header " + std::to_string(c.index) + " byte " +
                            std::to_string(c.at) + " bit " + std::to_string(c.bit);
    const header_place place = place_in_header(kind, c.index, bytes_of(packet), packet.size(), c.at, c.bit);
    EXPECT_EQ(place.in_text, c.in_text) << row;
    EXPECT_STREQ(place.header, c.header) << row;
    EXPECT_STREQ(place.field != nullptr ? place.field : "(none)", c.field) << row;
    const bool any_value = c.in_text || std::strcmp(c.field, "Codebuch: Synchronmuster") != 0;
    const std::string flipped = with_flipped(packet, c.at, static_cast<unsigned char>(1u << c.bit));
    EXPECT_EQ(check(c.index == 0 ? kind_of(flipped) : kind, c.index, flipped).whole, any_value) << row;
  }
}

// Every bit of the setup headers, Vorbis and Theora, lies in a field that
// the reading names, none of it text: the reading passes over nothing.
TEST(header_place, every_bit_of_a_setup_header_lies_in_a_named_field) {
  for (const char* file : {"vorbis.ogg", "vorbis_tags.ogg", "theora.ogv"}) {
    const std::vector<std::string> headers = headers_of(file);
    const stream_kind kind = kind_of(headers[0]);
    const std::string& setup = headers[2];
    // A bit of each byte, in turn each of its eight.
    for (std::size_t at = 0; at < setup.size(); ++at) {
      const unsigned bit = at % 8;
      const header_place place = place_in_header(kind, 2, bytes_of(setup), setup.size(), at, bit);
      ASSERT_NE(place.field, nullptr) << file << " byte " << at << " bit " << bit;
      EXPECT_FALSE(place.in_text) << file;
    }
  }
}

// The setup header's mappings are laid out by the stream's channels: read
// with another count, the coupling of a stereo stream does not fit.
TEST(header_check, the_vorbis_setup_header_is_read_by_the_streams_channels) {
  const std::vector<std::string> headers = headers_of("vorbis.ogg");
  stream_kind kind = kind_of(headers[0]);
  ASSERT_EQ(kind.channels, 2u);
  EXPECT_TRUE(check(kind, 2, headers[2]).whole);
  kind.channels = 1;
  const header_verdict mono = check(kind, 2, headers[2]);
  EXPECT_FALSE(mono.whole);
  EXPECT_STREQ(mono.field, "Mapping: Kopplung");
  kind.channels = 0;
  EXPECT_FALSE(check(kind, 2, headers[2]).whole);
}

// A header held whole may be up to most_held_header bytes; past that the
// walk does not hold it, and it is not whole.
TEST(header_check, a_held_header_past_its_limit_is_not_whole) {
  const std::vector<std::string> headers = headers_of("vorbis.ogg");
  const stream_kind kind = kind_of(headers[0]);
  std::string long_setup = headers[2];
  long_setup.resize(most_held_header + 1, '\0');
  const header_verdict v = check(kind, 2, long_setup);
  EXPECT_FALSE(v.whole);
  EXPECT_STREQ(v.header, "Setup-Header");
  EXPECT_STREQ(v.field, "Laenge");
  const header_verdict told = header_too_long(codec::vorbis, 2);
  EXPECT_STREQ(told.header, "Setup-Header");
  EXPECT_FALSE(told.whole);
  EXPECT_FALSE(header_in_pieces(codec::vorbis, 2));
  EXPECT_TRUE(header_in_pieces(codec::flac, 7));
}

}  // namespace
