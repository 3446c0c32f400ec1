// SPDX-License-Identifier: MIT
// Files made by real encoders, with some page checksums spoilt: brendlum must
// give back the encoder's bytes exactly, and a second run finds every page
// right. brendlum-check, before and after, names the same pages and the
// encoder's checksums, and writes nothing.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

namespace {

TEST(real_files, spoilt_checksums_are_restored_to_the_encoders_bytes) {
  const std::string dir = make_temp_dir();
  for (const char* name : {"vorbis.ogg", "opus.opus", "flac.oga", "speex.spx", "multiplexed.ogg", "chained.ogg"}) {
    const std::string original = read_test_data(name);
    const std::vector<page_span> pages = whole_pages(original);
    ASSERT_GE(pages.size(), 5u) << name;

    // Spoil every other page, each in another of its four checksum bytes.
    std::string spoilt = original;
    for (std::size_t i = 0; i < pages.size(); i += 2) {
      char& byte = spoilt[pages[i].start + 22 + i % 4];
      byte = static_cast<char>(byte ^ static_cast<char>(0x41 + i % 64));
    }
    write_file(dir + "/" + name, spoilt);

    const finished looked = run(brendlum_check({name}, dir));
    EXPECT_EQ(looked.status, 1) << name;
    EXPECT_TRUE(read_file(dir + "/" + name) == spoilt) << name << " was changed by the check";

    const finished mended = run(brendlum({name}, dir));
    EXPECT_EQ(mended.status, 0) << name << ": " << mended.err;
    const std::string& first = mended.out;
    // The same walk: brendlum's lines after its banner, as the check words them.
    const std::size_t walk_at = first.find(with_line_breaks(examining(name)));
    ASSERT_NE(walk_at, std::string::npos) << first;
    EXPECT_EQ(looked.out, as_looked(first.substr(walk_at), original) +
                              with_line_breaks(closing(name, pages.size(), (pages.size() + 1) / 2)))
        << name;
    EXPECT_EQ(occurrences(first, "corrected to"), (pages.size() + 1) / 2) << name;
    EXPECT_EQ(occurrences(first, " OK"), pages.size() / 2) << name;
    EXPECT_TRUE(read_file(dir + "/" + name) == original) << name << " differs from the encoder's bytes";

    const std::string second = run(brendlum({name}, dir)).out;
    EXPECT_EQ(occurrences(second, " OK"), pages.size()) << name;
    EXPECT_EQ(occurrences(second, "corrected"), 0u) << name;
    const finished looked_again = run(brendlum_check({name}, dir));
    EXPECT_EQ(looked_again.out, with_line_breaks(examining(name) + closing(name, pages.size(), 0)));
    EXPECT_EQ(looked_again.status, 0) << name;
  }
}

// A tag changed in place, its page left with the old checksum as a tag
// editor can leave it, and audio damaged, by one flipped bit or more: in the
// encoder's own files brendlum-check tells the one from the other by what
// the page holds, and places a single flipped bit in its byte, in a tag's
// text or in audio. The mend then leaves every page right.
TEST(real_files, each_wrong_page_says_whether_it_holds_headers_or_audio) {
  // One bit other in a comment's text: a tag, flipped or edited.
  static const char* const text_bit = "text";
  const struct {
    const char* name;
    std::size_t page;     // from 1
    unsigned char flip;   // what is XOR-ed into the byte 20 bytes into the body, and the one after
    unsigned char flip2;  //
    const char* why;      // the hint, or null for one flipped bit
  } cases[] = {
      {"vorbis.ogg", 2, 0x20, 0, text_bit},  // the vendor string
      {"vorbis.ogg", 2, 0x20, 0x01, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)"},
      {"vorbis.ogg", 5, 0x20, 0, nullptr},
      {"vorbis.ogg", 5, 0x20, 0x01, "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)"},
      {"opus.opus", 2, 0x20, 0, text_bit},  // OpusTags
      {"opus.opus", 4, 0x01, 0, nullptr},
      {"opus.opus", 4, 0x41, 0, "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)"},
      {"flac.oga", 2, 0x20, 0, text_bit},  // VORBIS_COMMENT
      {"flac.oga", 6, 0x80, 0, nullptr},
  };
  const std::string dir = make_temp_dir();
  for (const auto& c : cases) {
    const std::string original = read_test_data(c.name);
    const std::vector<page_span> pages = whole_pages(original);
    ASSERT_LT(c.page, pages.size()) << c.name;
    const page_span at = pages[c.page - 1];
    // 20 bytes into the body: in the vendor string of a comment header, in
    // the middle of audio elsewhere.
    std::string changed = original;
    const std::size_t byte = at.start + 27 + static_cast<unsigned char>(original[at.start + 26]) + 20;
    changed[byte] = static_cast<char>(changed[byte] ^ c.flip);
    changed[byte + 1] = static_cast<char>(changed[byte + 1] ^ c.flip2);
    const std::uint32_t right = right_crc(changed, at.start, at.size);
    write_file(dir + "/" + c.name, changed);

    const std::string bit_at =
        "(Byte " + std::to_string(byte) + " der Datei, Bit " + std::to_string(std::countr_zero(c.flip)) + ")";
    const std::string why =
        c.why == text_bit ? "; ein Bit anders im Text eines Kommentars " + bit_at +
                                ": ein Tag, gekippt oder selbst geaendert, der Ton unversehrt: sicher zu korrigieren"
        : c.why != nullptr ? c.why
                           : "; ein Bit gekippt " + bit_at + ": beschaedigt, vorher Kopie anlegen";
    const finished looked = run(brendlum_check({c.name}, dir));
    EXPECT_EQ(looked.out, with_line_breaks(examining(c.name) +
                                           page_line(static_cast<int>(c.page),
                                                     "chksum=" + hex8(stored_crc(original, at.start)) +
                                                         " falsch, richtig waere " + hex8(right) + why + "\n") +
                                           closing(c.name, pages.size(), 1)))
        << c.name << " page " << c.page;
    EXPECT_EQ(looked.status, 1);
    run(brendlum({c.name}, dir));
    EXPECT_EQ(run(brendlum_check({c.name}, dir)).status, 0) << c.name << " page " << c.page << " after the mend";
  }
}

}  // namespace
