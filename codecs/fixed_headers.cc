// SPDX-License-Identifier: MIT
#include "fixed_headers.h"

#include <cstring>

namespace {

// Names of headers and fields.
constexpr const char* identification = "Identifikations-Header";
constexpr const char* opus_head = "OpusHead";
constexpr const char* ogg_flac = "Ogg-FLAC-Header";
constexpr const char* streaminfo = "STREAMINFO";
constexpr const char* speex_header = "Speex-Header";
constexpr const char* length_field = "Laenge";
constexpr const char* prefix_field = "Kennung";
constexpr const char* version_field = "Version";
constexpr const char* channels_field = "Kanalzahl";
constexpr const char* rate_field = "Abtastrate";
constexpr const char* rest_field = "Rest";
constexpr const char* streams_field = "Zahl der Streams";
constexpr const char* coupled_field = "Zahl der gekoppelten Streams";
constexpr const char* family_field = "Kanal-Mapping-Familie";
constexpr const char* mapping_table_field = "Kanal-Mapping-Tabelle";
constexpr const char* demixing_field = "Demixing-Matrix";

// The casts to an unsigned 32-bit type come before the shifts, so le32 and be32 can build on these
// without moving a bit into the sign of an int. None of these readers knows the packet's size: the
// caller must have checked the length first.
std::uint32_t le16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }
std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t be24(const unsigned char* p) { return be16(p) << 8 | p[2]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }

// The verdict being made: the first field that fails is kept.
struct judge {
  const char* header;
  const char* failed = nullptr;
};
// Once a field has failed, later calls change nothing and return false, so the checks can be
// chained with && or called one by one and the first failure still stands. The condition is an
// ordinary argument, worked out before the call: a read that depends on an earlier check must
// stand behind a && or an early return, not merely after another call.
bool need(judge* j, bool condition, const char* field) {
  if (j->failed != nullptr) return false;
  if (!condition) j->failed = field;
  return condition;
}
// The null that marks "nothing failed" is passed on as the verdict's field, which is null exactly
// when the header is whole.
header_verdict verdict(const judge& j) { return {j.failed == nullptr, j.header, j.failed}; }

// A field of a fixed header: bits from `first` on, counted from the
// packet's first bit, each byte's most significant bit first.
struct field_span {
  std::uint32_t first;
  std::uint32_t bits;
  const char* header;
  const char* field;
};

// Finds the field by a linear search. The spans of a table do not overlap, so their order does not
// decide the answer; a bit outside them all is given to `header` as "Rest".
template <std::size_t n>
header_place place_among(const field_span (&spans)[n], const char* header, std::size_t at, unsigned bit) {
  // `bit` counts from the least significant end of the byte, the spans from the most significant,
  // hence the 7 minus. Bit 7 of byte 13 becomes 13 * 8 + 0 = 104, the first bit of that byte; bit
  // 0 becomes 111.
  const std::uint64_t position = static_cast<std::uint64_t>(at) * 8 + (7 - bit % 8);
  for (const field_span& f : spans) {
    // The first comparison keeps the unsigned subtraction from wrapping for a position before the
    // span.
    if (position >= f.first && position - f.first < f.bits) return {false, f.header, f.field};
  }
  return {false, header, rest_field};
}

// --- Vorbis identification header

constexpr field_span vorbis_spans[] = {
    {0, 7 * 8, identification, prefix_field},     {7 * 8, 4 * 8, identification, version_field},
    {11 * 8, 8, identification, channels_field},  {12 * 8, 4 * 8, identification, rate_field},
    {16 * 8, 12 * 8, identification, "Bitraten"}, {28 * 8, 8, identification, "Blockgroessen"},
    {29 * 8, 8, identification, "Framing-Bit"},
};

// --- OpusHead

// Channel counts of ambisonics: (order + 1)^2, and 2 more for a stereo pair
// beside, for orders 0 to 14.
bool ambisonic_channels(std::uint32_t channels) {
  // Order 14 gives 225 and 227. Order 15 would need 256 channels, more than the one-byte channel
  // count can hold. A count of 6 passes as 4 + 2, a count of 5 does not.
  for (std::uint32_t order = 0; order <= 14; ++order) {
    const std::uint32_t n = (order + 1) * (order + 1);
    if (channels == n || channels == n + 2) return true;
  }
  return false;
}

// The size of OpusHead with its channel mapping, for the mapping families
// that have a table (1, 2, 3 and 255).
std::size_t opus_head_size(const unsigned char* p) {
  // Reads up to p[20], so at least 21 bytes must be in hand. Family 3 has two bytes for each pair
  // of output channel and decoded channel, a coupled stream counting twice: 4 channels, 2 streams
  // and 2 coupled give 21 + 2 * 4 * 4 = 53. The others have one byte per output channel: 6
  // channels give 27.
  const std::size_t channels = p[9];
  const std::size_t streams = static_cast<std::size_t>(p[19]) + p[20];
  return p[18] == 3 ? 21 + 2 * channels * streams : 21 + channels;
}

// Expects the first 19 bytes and a channel count above 0 to be checked already, as check_opus_head
// does. The failure is left in `j`.
bool opus_mapping_fits(judge* j, const unsigned char* p, std::size_t size) {
  const std::uint32_t family = p[18];
  const std::uint32_t channels = p[9];
  // The fixed part of OpusHead ends at byte 19; the two stream counts and the table come only with
  // these families, so the length is tested again before p[19] and p[20] are read.
  if (!need(j, size >= 21, length_field)) return false;
  const std::uint32_t streams = p[19];
  const std::uint32_t coupled = p[20];
  // A coupled stream decodes to two channels, so streams + coupled is the number of decoded
  // channels. With at most 255 of them the highest index is 254, which leaves 255 free for its
  // special meaning in the table.
  if (!need(j, streams > 0, streams_field) || !need(j, coupled <= streams && streams + coupled <= 255, coupled_field))
    return false;
  // Families 2 and 3 take the last arm, the ambisonic counts; 255 takes any count.
  if (!need(j, family == 1 ? channels <= 8 : family == 255 || ambisonic_channels(channels), channels_field))
    return false;
  // Family 3 has a matrix in place of the index table, so only its length is checked and the loop
  // below must not run on it.
  if (family == 3) return need(j, size >= opus_head_size(p), demixing_field);
  if (!need(j, size >= opus_head_size(p), mapping_table_field)) return false;
  for (std::uint32_t c = 0; c < channels; ++c) {
    // Each entry names the decoded channel that feeds output channel `c`, or is 255 for silence.
    // With 4 streams and 2 coupled, 0 to 5 and 255 pass and 6 fails.
    const std::uint32_t to = p[21 + c];
    if (!need(j, to < streams + coupled || to == 255, mapping_table_field)) return false;
  }
  return true;
}

// Bytes 19 and 20 are stream counts only when the family is not 0, so place_in_opus_head decides
// whether the last two spans apply.
constexpr field_span opus_spans[] = {
    {0, 8 * 8, opus_head, prefix_field},
    {8 * 8, 8, opus_head, version_field},
    {9 * 8, 8, opus_head, channels_field},
    {10 * 8, 2 * 8, opus_head, "Vorlauf"},
    {12 * 8, 4 * 8, opus_head, "Eingangsabtastrate"},
    {16 * 8, 2 * 8, opus_head, "Ausgabeverstaerkung"},
    {18 * 8, 8, opus_head, family_field},
    {19 * 8, 8, opus_head, streams_field},
    {20 * 8, 8, opus_head, coupled_field},
};

// Unlike the other headers, the layout here depends on the packet's own bytes. The family is read
// from the packet as it stands, so flipping a bit of byte 18 can change the names given to bytes
// from 19 on.
header_place place_in_opus_head(const unsigned char* p, std::size_t size, std::size_t at, unsigned bit) {
  // A packet too short to hold byte 18 counts as not family 0.
  const bool family_0 = size > 18 && p[18] == 0;
  if (at < 19 || (at < 21 && !family_0)) return place_among(opus_spans, opus_head, at, bit);
  // The size test must come before opus_head_size, which reads bytes 19 and 20. Family 0 has no
  // table, so whatever follows its 19 bytes is "Rest", as are bytes past the table's end.
  if (family_0 || size < 21 || at >= opus_head_size(p)) return {false, opus_head, rest_field};
  return {false, opus_head, p[18] == 3 ? demixing_field : mapping_table_field};
}

// --- Ogg FLAC mapping packet and STREAMINFO

constexpr std::size_t flac_first_size = 13 + 4 + 34;

// The spans change from the mapping packet to STREAMINFO at byte 13, where the metadata block
// header begins. Rate, channels, bits per sample and total samples share the 64 bits of bytes 27
// to 34 (20 + 3 + 5 + 36), so byte 29 holds parts of the first three.
constexpr field_span flac_spans[] = {
    {0, 5 * 8, ogg_flac, prefix_field},
    {5 * 8, 8, ogg_flac, "Hauptversion"},
    {6 * 8, 8, ogg_flac, "Unterversion"},
    {7 * 8, 2 * 8, ogg_flac, "Zahl der Header-Pakete"},
    {9 * 8, 4 * 8, ogg_flac, "fLaC-Kennung"},
    {13 * 8, 1, streaminfo, "Letzter-Block-Flag"},
    {13 * 8 + 1, 7, streaminfo, "Blocktyp"},
    {14 * 8, 3 * 8, streaminfo, "Blocklaenge"},
    {17 * 8, 16, streaminfo, "kleinste Blockgroesse"},
    {19 * 8, 16, streaminfo, "groesste Blockgroesse"},
    {21 * 8, 24, streaminfo, "kleinste Framegroesse"},
    {24 * 8, 24, streaminfo, "groesste Framegroesse"},
    {27 * 8, 20, streaminfo, rate_field},
    {27 * 8 + 20, 3, streaminfo, channels_field},
    {27 * 8 + 23, 5, streaminfo, "Bits pro Sample"},
    {27 * 8 + 28, 36, streaminfo, "Gesamtzahl der Samples"},
    {35 * 8, 16 * 8, streaminfo, "MD5-Summe"},
};

// `p` is the start of the whole packet, and the STREAMINFO body begins 17 bytes in, after the 13
// mapping bytes and the 4 of the block header. The caller must have checked the size.
bool streaminfo_fits(judge* j, const unsigned char* p) {
  const unsigned char* s = p + 17;
  const std::uint32_t least_block = be16(s);
  const std::uint32_t most_block = be16(s + 2);
  const std::uint32_t least_frame = be24(s + 4);
  const std::uint32_t most_frame = be24(s + 7);
  // The rate is the upper 20 of these 24 bits. Bytes 0A C4 42 give 0xAC442 >> 4 = 0xAC44, or
  // 44100.
  const std::uint32_t rate = be24(s + 10) >> 4;
  // The five bits straddle two bytes, the lowest bit of s[12] and the upper four of s[13], and
  // store the value less one: s[12] = 0x42 and s[13] = 0xF0 give 15 + 1 = 16.
  const std::uint32_t bits_per_sample = ((s[12] & 1u) << 4 | s[13] >> 4) + 1;
  // A frame size of 0 means unknown in STREAMINFO, so the two are compared only when both are
  // given.
  return need(j, least_block >= 16, "kleinste Blockgroesse") &&
         need(j, most_block >= least_block, "groesste Blockgroesse") &&
         need(j, least_frame == 0 || most_frame == 0 || least_frame <= most_frame, "kleinste Framegroesse") &&
         need(j, rate > 0, rate_field) && need(j, bits_per_sample >= 4, "Bits pro Sample");
}

// --- Speex header

constexpr field_span speex_spans[] = {
    {0, 8 * 8, speex_header, prefix_field},
    {8 * 8, 20 * 8, speex_header, "Versionstext"},
    {28 * 8, 32, speex_header, "Versionsnummer"},
    {32 * 8, 32, speex_header, "Header-Groesse"},
    {36 * 8, 32, speex_header, rate_field},
    {40 * 8, 32, speex_header, "Modus"},
    {44 * 8, 32, speex_header, "Bitstream-Version"},
    {48 * 8, 32, speex_header, channels_field},
    {52 * 8, 32, speex_header, "Bitrate"},
    {56 * 8, 32, speex_header, "Framegroesse"},
    {60 * 8, 32, speex_header, "VBR"},
    {64 * 8, 32, speex_header, "Frames pro Paket"},
    {68 * 8, 32, speex_header, "Zusatz-Header"},
    {72 * 8, 64, speex_header, "Reserviert"},
};

// The version text: printable characters, then zeros to the field's end.
bool speex_version_text(const unsigned char* text) {
  // The text may fill all 20 bytes with no zero after it, or be empty. A printable character after
  // the first zero fails.
  std::size_t i = 0;
  while (i < 20 && text[i] >= 0x20 && text[i] < 0x7F) ++i;
  for (; i < 20; ++i) {
    if (text[i] != 0) return false;
  }
  return true;
}

// --- Theora identification header

constexpr field_span theora_spans[] = {
    {0, 7 * 8, identification, prefix_field},        {7 * 8, 3 * 8, identification, version_field},
    {10 * 8, 4 * 8, identification, "Framegroesse"}, {14 * 8, 8 * 8, identification, "Bildausschnitt"},
    {22 * 8, 8 * 8, identification, "Bildrate"},     {30 * 8, 6 * 8, identification, "Seitenverhaeltnis"},
    {36 * 8, 8, identification, "Farbraum"},         {37 * 8, 3 * 8, identification, "Bitrate"},
    {40 * 8, 6, identification, "Qualitaet"},        {40 * 8 + 6, 5, identification, "Keyframe-Abstand"},
    {40 * 8 + 11, 2, identification, "Pixelformat"}, {40 * 8 + 13, 3, identification, "Reserviert"},
};

// The frame is counted in macroblocks of 16 pixels, and the picture with its offset must lie
// inside it. With 68 macroblocks the frame is 1088 high, so a picture of 1080 may have an offset
// of up to 8. The sums cannot overflow: each is a 24-bit value plus one byte.
bool theora_picture_fits(const unsigned char* p) {
  const std::uint32_t frame_width = be16(p + 10) * 16;
  const std::uint32_t frame_height = be16(p + 12) * 16;
  const std::uint32_t width = be24(p + 14);
  const std::uint32_t height = be24(p + 17);
  return width > 0 && height > 0 && width + p[20] <= frame_width && height + p[21] <= frame_height;
}

}  // namespace

// The length check returns at once because the reads after it go up to byte 29. The two block
// sizes are exponents of two in one byte, the small one in the low half: 0xB8 means 256 and 2048.
header_verdict check_vorbis_identification(const unsigned char* p, std::size_t size) {
  judge j{identification};
  if (!need(&j, size == 30, length_field)) return verdict(j);
  const unsigned small = p[28] & 0x0Fu;
  const unsigned large = p[28] >> 4;
  need(&j, std::memcmp(p, "\x01vorbis", 7) == 0, prefix_field) && need(&j, le32(p + 7) == 0, version_field) &&
      need(&j, p[11] > 0, channels_field) && need(&j, le32(p + 12) > 0, rate_field) &&
      need(&j, small >= 6 && small <= large && large <= 13, "Blockgroessen") &&
      need(&j, (p[29] & 1) != 0, "Framing-Bit");
  return verdict(j);
}

// The checks run in an order that keeps reads within the packet: 19 bytes are proven first, and
// only the families with a table go on to need more. Only the upper four bits of the version must
// be 0, so versions 0 to 15 pass.
header_verdict check_opus_head(const unsigned char* p, std::size_t size) {
  judge j{opus_head};
  if (!need(&j, size >= 19, length_field) || !need(&j, std::memcmp(p, "OpusHead", 8) == 0, prefix_field) ||
      !need(&j, p[8] >> 4 == 0, version_field) || !need(&j, p[9] > 0, channels_field))
    return verdict(j);
  const std::uint32_t family = p[18];
  if (family == 0) {
    // Family 0 has no table and allows mono or stereo only. Bytes after the 19th do not fail it.
    need(&j, p[9] <= 2, channels_field);
  } else if (family <= 3 || family == 255) {
    opus_mapping_fits(&j, p, size);
  } else {
    need(&j, false, family_field);
  }
  return verdict(j);
}

header_verdict check_flac_first(const unsigned char* p, std::size_t size) {
  judge j{ogg_flac};
  if (!need(&j, size == flac_first_size, length_field) ||
      !need(&j,
            std::memcmp(p,
                        "\x7F"
                        "FLAC",
                        5) == 0,
            prefix_field) ||
      !need(&j, p[5] == 1, "Hauptversion") || !need(&j, p[6] == 0, "Unterversion") ||
      !need(&j, std::memcmp(p + 9, "fLaC", 4) == 0, "fLaC-Kennung"))
    return verdict(j);
  // From here on a failure belongs to the metadata block, so the verdict must name that header.
  // Moving a check across this line changes the header it is reported under.
  j.header = streaminfo;
  // Where the packet gives a count of headers after it, metadata blocks
  // follow: STREAMINFO is not the last.
  const bool count_known = be16(p + 7) != 0;
  // The type is tested without the top bit of its byte, which is the last-block flag and is judged
  // separately.
  need(&j, (p[13] & 0x7F) == 0, "Blocktyp") && need(&j, be24(p + 14) == 34, "Blocklaenge") &&
      need(&j, !count_known || (p[13] & 0x80) == 0, "Letzter-Block-Flag") && streaminfo_fits(&j, p);
  return verdict(j);
}

// The numbers are little-endian 32-bit values. Rate and bitrate are read as signed: a rate with
// its top bit set is negative and fails, while a bitrate of -1 passes.
header_verdict check_speex_header(const unsigned char* p, std::size_t size) {
  judge j{speex_header};
  if (!need(&j, size == 80, length_field)) return verdict(j);
  const std::uint32_t mode = le32(p + 40);
  const auto bitrate = static_cast<std::int32_t>(le32(p + 52));
  const auto rate = static_cast<std::int32_t>(le32(p + 36));
  // The mode check must stay ahead of the frame size check, which shifts by the mode: a large
  // value from the packet would make that shift undefined. Modes 0, 1 and 2 require 160, 320 and
  // 640 samples.
  need(&j, std::memcmp(p, "Speex   ", 8) == 0, prefix_field) && need(&j, speex_version_text(p + 8), "Versionstext") &&
      need(&j, le32(p + 28) == 1, "Versionsnummer") && need(&j, le32(p + 32) == 80, "Header-Groesse") &&
      need(&j, rate > 0, rate_field) && need(&j, mode <= 2, "Modus") &&
      need(&j, le32(p + 44) == 4, "Bitstream-Version") &&
      need(&j, le32(p + 48) >= 1 && le32(p + 48) <= 2, channels_field) && need(&j, bitrate >= -1, "Bitrate") &&
      need(&j, le32(p + 56) == 160u << mode, "Framegroesse") && need(&j, le32(p + 60) <= 1, "VBR") &&
      need(&j, le32(p + 64) > 0, "Frames pro Paket") &&
      need(&j, le32(p + 68) <= most_speex_extra_headers, "Zusatz-Header") &&
      need(&j, le32(p + 72) == 0 && le32(p + 76) == 0, "Reserviert");
  return verdict(j);
}

header_verdict check_theora_identification(const unsigned char* p, std::size_t size) {
  judge j{identification};
  if (!need(&j, size == 42, length_field)) return verdict(j);
  // The last byte holds, from the top, three bits of the keyframe field, two of pixel format and
  // three reserved ones.
  const unsigned pixel_format = p[41] >> 3 & 3u;
  // The frame size is checked before the picture, so a zero frame is reported as such and not as a
  // picture that does not fit. Pixel format 1 is the reserved value.
  need(&j, std::memcmp(p, "\x80theora", 7) == 0, prefix_field) && need(&j, p[7] == 3 && p[8] <= 2, version_field) &&
      need(&j, be16(p + 10) > 0 && be16(p + 12) > 0, "Framegroesse") &&
      need(&j, theora_picture_fits(p), "Bildausschnitt") &&
      need(&j, be32(p + 22) > 0 && be32(p + 26) > 0, "Bildrate") && need(&j, p[36] <= 2, "Farbraum") &&
      need(&j, pixel_format != 1, "Pixelformat") && need(&j, (p[41] & 7u) == 0, "Reserviert");
  return verdict(j);
}

// The packet's bytes matter only for Opus; the other codecs are looked up by position alone. For
// an unknown codec both names are null, so a caller must test them before printing.
header_place place_in_first_header(codec what, const unsigned char* p, std::size_t size, std::size_t at, unsigned bit) {
  switch (what) {
    case codec::vorbis:
      return place_among(vorbis_spans, identification, at, bit);
    case codec::opus:
      return place_in_opus_head(p, size, at, bit);
    case codec::flac:
      return place_among(flac_spans, streaminfo, at, bit);
    case codec::speex:
      return place_among(speex_spans, speex_header, at, bit);
    case codec::theora:
      return place_among(theora_spans, identification, at, bit);
    case codec::unknown:
      break;
  }
  return {false, nullptr, nullptr};
}
