// SPDX-License-Identifier: MIT
// The header checks against the codecs' own libraries (Debian: libvorbis-dev,
// libopus-dev, libflac-dev, libogg-dev), which only the tests use: on the
// encoders' files both accept, and on each single flipped bit of a header
// our checks reject wherever the library does. A library may accept a
// mutation that we reject (each test says which kinds it lets through);
// that is the one way the two may differ. Built without the libraries, the
// tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "flac_frame.h"
#include "header_check.h"
#include "ogg_packets.h"
#include "ogg_pages.h"
#include "stream_codec.h"

#if BRENDLUM_ORACLES
#include <FLAC/stream_decoder.h>
#include <opus.h>
#include <opus_multistream.h>
#include <opus_projection.h>
#include <vorbis/codec.h>
#endif

namespace {

#if BRENDLUM_ORACLES
constexpr bool built_with_oracles = true;
#else
constexpr bool built_with_oracles = false;
#endif

#if BRENDLUM_ORACLES

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Whether our checks take a stream's first packets for its headers, whole:
// its codec told, each header whole, up to the last.
bool ours_accept(const std::vector<std::string>& packets) {
  if (packets.empty()) return false;
  const stream_kind kind = stream_kind_of(bytes_of(packets[0]), packets[0].size());
  if (kind.what == codec::unknown) return false;
  for (std::uint32_t i = 0; i < packets.size(); ++i) {
    const std::string& p = packets[i];
    if (!check_header(kind, i, bytes_of(p), p.size()).whole) return false;
    if (ends_headers(kind, i, bytes_of(p), p.size())) return true;
  }
  return false;
}

std::vector<std::string> bytes_of_packets(const std::vector<file_packet>& packets) {
  std::vector<std::string> bytes;
  for (const file_packet& p : packets) bytes.push_back(p.bytes);
  return bytes;
}

// The first packets of each stream of a file.
std::vector<std::vector<std::string>> streams_of(const char* file, std::size_t count) {
  std::vector<std::uint32_t> serials;
  std::vector<std::vector<std::string>> streams;
  for (const file_packet& p : packets_of(read_test_data(file))) {
    std::size_t s = 0;
    while (s < serials.size() && serials[s] != p.serial) ++s;
    if (s == serials.size()) {
      serials.push_back(p.serial);
      streams.emplace_back();
    }
    if (streams[s].size() < count) streams[s].push_back(p.bytes);
  }
  return streams;
}

// What a run of mutations found: how many, how many each side rejected.
struct tally {
  int mutations = 0;
  int ours_rejected = 0;
  int oracle_rejected = 0;
  int only_ours_rejected = 0;
};

void note(tally* t, bool ours, bool oracle) {
  ++t->mutations;
  t->ours_rejected += ours ? 0 : 1;
  t->oracle_rejected += oracle ? 0 : 1;
  t->only_ours_rejected += (!ours && oracle) ? 1 : 0;
}

void report(const char* what, const tally& t) {
  std::printf("%s: %d single-bit mutations, ours rejected %d, the library %d, only ours %d\n", what, t.mutations,
              t.ours_rejected, t.oracle_rejected, t.only_ours_rejected);
  ::testing::Test::RecordProperty(std::string(what) + " mutations", t.mutations);
  ::testing::Test::RecordProperty(std::string(what) + " ours rejected", t.ours_rejected);
  ::testing::Test::RecordProperty(std::string(what) + " library rejected", t.oracle_rejected);
}

// libvorbis takes the three headers (vorbis_synthesis_headerin) and sets up
// a decoder from them (vorbis_synthesis_init, which builds every codebook's
// codeword tree).
bool libvorbis_accepts(const std::vector<std::string>& headers) {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  bool accepted = headers.size() >= 3;
  for (std::size_t i = 0; i < 3 && accepted; ++i) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(bytes_of(headers[i]));
    op.bytes = static_cast<long>(headers[i].size());
    op.b_o_s = i == 0 ? 1 : 0;
    op.packetno = static_cast<ogg_int64_t>(i);
    accepted = vorbis_synthesis_headerin(&info, &comment, &op) == 0;
  }
  if (accepted) {
    vorbis_dsp_state dsp;
    accepted = vorbis_synthesis_init(&dsp, &info) == 0;
    if (accepted) vorbis_dsp_clear(&dsp);
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return accepted;
}

// libopus has no parser of OpusHead: the oracle reads its fields as a
// player does and has libopus make the decoder they describe (one stream,
// multistream or projection). A mapping family libopus has no decoder for,
// or a packet too short for its table, it rejects as a player does. libopus
// never sees the prefix, the version, the pre-skip, the input rate or the
// output gain: a flipped bit there is rejected by ours alone where our
// check has a rule for the field (the prefix, the version's major part).
bool libopus_accepts(const std::string& head) {
  if (head.size() < 19 || head.compare(0, 8, "OpusHead") != 0) return true;  // not libopus's to judge
  const auto* p = bytes_of(head);
  const int channels = p[9];
  const int family = p[18];
  int error = OPUS_OK;
  if (family == 0) {
    OpusDecoder* d = opus_decoder_create(48000, channels, &error);
    if (d != nullptr) opus_decoder_destroy(d);
    return error == OPUS_OK;
  }
  if (head.size() < 21) return false;
  const int streams = p[19];
  const int coupled = p[20];
  if (family == 3) {
    const std::size_t matrix = 2 * static_cast<std::size_t>(channels) * static_cast<std::size_t>(streams + coupled);
    if (head.size() < 21 + matrix) return false;
    OpusProjectionDecoder* d = opus_projection_decoder_create(
        48000, channels, streams, coupled, const_cast<unsigned char*>(p + 21), static_cast<opus_int32>(matrix), &error);
    if (d != nullptr) opus_projection_decoder_destroy(d);
    return error == OPUS_OK;
  }
  if (family != 1 && family != 2 && family != 255) return false;
  if (head.size() < 21 + static_cast<std::size_t>(channels)) return false;
  OpusMSDecoder* d = opus_multistream_decoder_create(48000, channels, streams, coupled, p + 21, &error);
  if (d != nullptr) opus_multistream_decoder_destroy(d);
  return error == OPUS_OK;
}

// libFLAC reads the whole Ogg file from memory, through its own Ogg
// support, and decodes it: any error it reports, or a decoder that does not
// come to the end of the stream, is a rejection.
struct flac_reading {
  const std::string* file;
  std::size_t at;
  bool error;
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                        void* data) {
  auto* r = static_cast<flac_reading*>(data);
  const std::size_t n = std::min(*bytes, r->file->size() - r->at);
  std::copy_n(r->file->data() + r->at, n, reinterpret_cast<char*>(buffer));
  r->at += n;
  *bytes = n;
  return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}
FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[],
                                          void*) {
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
void flac_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*) {}
void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
  static_cast<flac_reading*>(data)->error = true;
}

bool libflac_accepts(const std::string& file) {
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  FLAC__stream_decoder_set_metadata_respond_all(decoder);
  flac_reading reading{&file, 0, false};
  bool accepted =
      FLAC__stream_decoder_init_ogg_stream(decoder, flac_read, nullptr, nullptr, nullptr, nullptr, flac_write,
                                           flac_metadata, flac_error, &reading) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
  if (accepted) {
    accepted = FLAC__stream_decoder_process_until_end_of_stream(decoder) != 0 && !reading.error &&
               FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
  }
  FLAC__stream_decoder_finish(decoder);
  FLAC__stream_decoder_delete(decoder);
  return accepted;
}

#endif

// The encoders' headers: every library and every check of ours accepts them.
TEST(oracles, the_libraries_and_our_checks_accept_the_encoders_headers) {
  if (!built_with_oracles) GTEST_SKIP() << "built without libvorbis, libopus and libFLAC";
#if BRENDLUM_ORACLES
  for (const char* file : {"vorbis.ogg", "vorbis_tags.ogg", "chained.ogg", "multiplexed.ogg"}) {
    for (const std::vector<std::string>& stream : streams_of(file, 3)) {
      if (stream_kind_of(bytes_of(stream[0]), stream[0].size()).what != codec::vorbis) continue;
      EXPECT_TRUE(libvorbis_accepts(stream)) << file;
      EXPECT_TRUE(ours_accept(stream)) << file;
    }
  }
  for (const char* file : {"opus.opus", "surround.opus"}) {
    const std::vector<std::string> stream = streams_of(file, 2)[0];
    EXPECT_TRUE(libopus_accepts(stream[0])) << file;
    EXPECT_TRUE(ours_accept(stream)) << file;
  }
  for (const char* file : {"flac.oga", "flac_picture.oga"}) {
    EXPECT_TRUE(libflac_accepts(read_test_data(file))) << file;
    EXPECT_TRUE(ours_accept(streams_of(file, 8)[0])) << file;
  }
#endif
}

// Each bit of each Vorbis header flipped in turn (in the setup header,
// every third bit). libvorbis lets through, and ours rejects: comments with
// no name before an "=", and codebooks of no dimensions (which no floor or
// residue reads from).
TEST(oracles, our_vorbis_checks_reject_what_libvorbis_rejects) {
  if (!built_with_oracles) GTEST_SKIP() << "built without libvorbis";
#if BRENDLUM_ORACLES
  for (const char* file : {"vorbis.ogg", "vorbis_tags.ogg"}) {
    const std::vector<std::string> headers = streams_of(file, 3)[0];
    for (std::size_t h = 0; h < 3; ++h) {
      tally t;
      const std::size_t step = h == 2 ? 3 : 1;
      for (std::size_t bit = 0; bit < headers[h].size() * 8; bit += step) {
        std::vector<std::string> mutated = headers;
        mutated[h][bit / 8] = static_cast<char>(mutated[h][bit / 8] ^ (1 << (bit % 8)));
        const bool ours = ours_accept(mutated);
        const bool oracle = libvorbis_accepts(mutated);
        note(&t, ours, oracle);
        EXPECT_FALSE(ours && !oracle) << file << " header " << h << " byte " << bit / 8 << " bit " << bit % 8;
      }
      report((std::string(file) + " Vorbis header " + std::to_string(h)).c_str(), t);
    }
  }
#endif
}

// Each bit of OpusHead flipped in turn, of a stereo stream (family 0) and a
// six-channel one (family 1). libopus lets through, and ours rejects: a
// damaged prefix (the stream is no longer told as Opus) and a version whose
// major part is not 0, which libopus never sees.
TEST(oracles, our_opus_head_check_rejects_what_libopus_rejects) {
  if (!built_with_oracles) GTEST_SKIP() << "built without libopus";
#if BRENDLUM_ORACLES
  for (const char* file : {"opus.opus", "surround.opus"}) {
    const std::vector<std::string> headers = streams_of(file, 2)[0];
    tally t;
    for (std::size_t bit = 0; bit < headers[0].size() * 8; ++bit) {
      std::vector<std::string> mutated = headers;
      mutated[0][bit / 8] = static_cast<char>(mutated[0][bit / 8] ^ (1 << (bit % 8)));
      const bool ours = ours_accept(mutated);
      const bool oracle = libopus_accepts(mutated[0]);
      note(&t, ours, oracle);
      EXPECT_FALSE(ours && !oracle) << file << " byte " << bit / 8 << " bit " << bit % 8;
    }
    report((std::string(file) + " OpusHead").c_str(), t);
  }
#endif
}

// Each bit of each FLAC header packet flipped in turn, in the file itself
// (its pages given their right checksums), and the file decoded by libFLAC.
// libFLAC lets through, and ours rejects: STREAMINFO's block and frame sizes
// out of order and its block type (the frames carry their own), a minor
// mapping version other than 0, the last-block flag where the count says
// otherwise, the reserved block types, comment lengths and counts past the
// block's end, comments with no name before an "=", block lengths that do
// not fit the seek points or the packet, picture types past 20.
TEST(oracles, our_flac_checks_reject_what_libflac_rejects) {
  if (!built_with_oracles) GTEST_SKIP() << "built without libFLAC";
#if BRENDLUM_ORACLES
  for (const char* file : {"flac.oga", "flac_picture.oga"}) {
    const std::string original = read_test_data(file);
    const std::vector<file_packet> packets = first_stream_packets(original, 8);
    const stream_kind kind = stream_kind_of(bytes_of(packets[0].bytes), packets[0].bytes.size());
    tally t;
    for (std::size_t h = 0; h < kind.header_packets; ++h) {
      for (std::size_t bit = 0; bit < packets[h].bytes.size() * 8; ++bit) {
        std::string mutated = original;
        const std::size_t at = packets[h].at[bit / 8];
        mutated[at] = static_cast<char>(mutated[at] ^ (1 << (bit % 8)));
        mutated = with_right_checksums(mutated);
        const bool ours = ours_accept(bytes_of_packets(first_stream_packets(mutated, 8)));
        const bool oracle = libflac_accepts(mutated);
        note(&t, ours, oracle);
        EXPECT_FALSE(ours && !oracle) << file << " header " << h << " byte " << bit / 8 << " bit " << bit % 8;
      }
    }
    report((std::string(file) + " FLAC headers").c_str(), t);
  }
#endif
}

// The frames of the large FLAC file, a bit flipped in one of them every
// 4,001 bits (its page given its right checksum): libFLAC decodes the file
// exactly where our frame checks call every frame right, so the CRCs that
// confirm a bit on a large page are those libFLAC holds the frames to.
TEST(oracles, libflac_decodes_exactly_where_our_frame_crcs_are_right) {
  if (!built_with_oracles) GTEST_SKIP() << "built without libFLAC";
#if BRENDLUM_ORACLES
  const std::string original = read_test_data("flac_large.oga");
  const std::vector<file_packet> packets = packets_of(original);
  // The frames: the packets after the headers, each begun by a sync code.
  const auto is_frame = [](const file_packet& p) {
    return !p.bytes.empty() && static_cast<unsigned char>(p.bytes[0]) == 0xFF;
  };
  const auto frames_right = [&](const std::string& file) {
    const std::vector<file_packet> now = packets_of(file);
    for (std::size_t i = 0; i < now.size() && i < packets.size(); ++i)
      if (is_frame(packets[i]) && !flac_frame_right(bytes_of(now[i].bytes), now[i].bytes.size())) return false;
    return now.size() == packets.size();
  };
  EXPECT_TRUE(frames_right(original));
  EXPECT_TRUE(libflac_accepts(original));
  std::size_t tried = 0;
  for (const file_packet& p : packets) {
    if (!is_frame(p)) continue;
    for (std::size_t bit = 0; bit < p.bytes.size() * 8; bit += 4001) {
      std::string mutated = original;
      const std::size_t at = p.at[bit / 8];
      mutated[at] = static_cast<char>(mutated[at] ^ (1 << (bit % 8)));
      mutated = with_right_checksums(mutated);
      EXPECT_EQ(frames_right(mutated), libflac_accepts(mutated)) << "byte " << at << " bit " << bit % 8;
      ++tried;
    }
  }
  EXPECT_GT(tried, 50U);
#endif
}

}  // namespace
