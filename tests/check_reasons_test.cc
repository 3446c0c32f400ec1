// SPDX-License-Identifier: MIT
// A small library of real encoders' files, damaged the ways real files get
// wrong checksums or lose pages: brendlum-check says for each wrong page why
// it is wrong, names a stream that stops without its last page, pages
// missing from a stream and an ID3 tag in front, and --only-stale lists
// exactly the files whose every wrong page is safe to correct. brendlum then
// mends those, and a second look finds them whole. Each file of the library
// states what the look finds in it; the -q lines and the summaries are
// worked out from that.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crc_reflected.h"
#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "report_facts.h"

namespace {

std::string encoded(const char* name) { return read_test_data(name); }

void put_le32(std::string& file, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}
std::uint32_t le32(const std::string& file, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(file[at + i]);
  return value;
}

const std::string safe = ", Inhalt unversehrt: sicher zu korrigieren";

// A name found in the folder Music as the program prints it: with "\\" on
// Windows.
std::string in_music(const std::string& name) {
  std::string path = "Music/" + name;
  if (starts_windows_program(checker_command())) std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// What the look says of a page: why it is wrong, or (a line of its own
// before the page's) which pages are missing before it.
struct said_of_page {
  std::size_t page;  // from 1, in the file as damaged
  std::string line;  // the reason after the checksums, or the whole line before the page
  bool before;       // a line before the page's
};
using pages = std::vector<page_span>;
using said_list = std::vector<said_of_page>;

struct damaged_file {
  const char* name;
  const char* source;
  std::function<void(std::string&, const pages&)> damage;
  std::function<said_list(const std::string& source, const pages&)> said;
  std::string after_pages;   // the report's lines after the pages'
  std::string quiet_before;  // -q's findings before the wrong pages' (the tag)
  std::string quiet_after;   // and after them
  other_findings other;      // what the summary counts of the file beyond its wrong pages
  bool stale;                // every wrong page safe to correct: on the --only-stale list
  bool listed;               // on the list without --only-stale
  // Once brendlum has mended it, the look finds nothing more. Not so for
  // pages renumbered with a gap: once their checksums are right, nothing
  // shows their old numbers, and the gap stands.
  bool whole_once_mended = true;
  int status = 1;  // of the look
  // The pages the look checks, where they are not those whole_pages finds
  // one after another from the first: past a hole.
  std::size_t checked = 0;
  // A bit flipped on a page larger than 11,450 bytes, which brendlum-repair
  // sets back only where the codec confirms it (FLAC's frame CRCs).
  bool codec_confirms = false;
};

std::string bit_reason(std::size_t byte, int bit) {
  return "; ein Bit gekippt (Byte " + std::to_string(byte) + " der Datei, Bit " + std::to_string(bit) +
         "): beschaedigt, vorher Kopie anlegen";
}
std::string renumbered(std::uint32_t was) {
  return "; nur die Seitennummer geaendert (war " + std::to_string(was) + ")" + safe;
}

// Byte `k` of the body of page `p`.
std::size_t body_byte(const std::string& file, const page_span& p, std::size_t k) {
  return p.start + 27 + static_cast<unsigned char>(file[p.start + 26]) + k;
}

// The file without its pages from `first` to `last`, counted from 0.
void cut_out(std::string& file, const pages& p, std::size_t first, std::size_t last) {
  file.erase(p[first].start, p[last].start + p[last].size - p[first].start);
}

// Pages 3 onwards moved up by `step`, their checksums left; what the look
// says of them.
std::function<void(std::string&, const pages&)> moved_up(std::uint32_t step) {
  return [step](std::string& f, const pages& p) {
    for (std::size_t i = 2; i < p.size(); ++i) put_le32(f, p[i].start + 18, le32(f, p[i].start + 18) + step);
  };
}
said_list renumbered_from_page_3(const std::string& s, const pages& p) {
  said_list r;
  for (std::size_t i = 2; i < p.size(); ++i) r.push_back({i + 1, renumbered(le32(s, p[i].start + 18)), false});
  return r;
}

std::vector<damaged_file> library() {
  return {
      {"tag edited.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) { f[body_byte(f, p[1], 30)] = 'Z'; },
       [](const std::string&, const pages&) {
         return said_list{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)", false}};
       },
       "",
       "",
       "",
       {},
       true,
       true},
      {"serial changed.opus",
       "opus.opus",
       [](std::string& f, const pages& p) {
         for (const page_span& page : p) put_le32(f, page.start + 14, 0x0BADF00D);
       },
       [](const std::string& s, const pages& p) {
         said_list r;
         for (std::size_t i = 0; i < p.size(); ++i)
           r.push_back(
               {i + 1, "; nur die Seriennummer geaendert (war " + hex8(le32(s, p[i].start + 14)) + ")" + safe, false});
         return r;
       },
       "",
       "",
       "",
       {},
       true,
       true},
      // Pages 3 onwards moved up by one: a gap in today's numbers, none in
      // the old ones, which the checksums prove; no page is missing.
      {"renumbered.oga", "flac.oga", moved_up(1), renumbered_from_page_3, "", "", "", {}, true, true, false},
      {"flags.spx",
       "speex.spx",
       [](std::string& f, const pages& p) { f[p[3].start + 5] = static_cast<char>(f[p[3].start + 5] ^ 0x01); },
       [](const std::string& s, const pages& p) {
         return said_list{{4,
                           "; nur die Kopf-Flags geaendert (waren " +
                               hex8(static_cast<unsigned char>(s[p[3].start + 5])).substr(6) + ")" + safe,
                           false}};
       },
       "",
       "",
       "",
       {},
       true,
       true},
      {"checksum bit.ogg",
       "chained.ogg",
       [](std::string& f, const pages& p) { f[p[6].start + 23] = static_cast<char>(f[p[6].start + 23] ^ 0x40); },
       [](const std::string&, const pages&) {
         return said_list{{7, "; nur die Pruefsumme selbst verfaelscht" + safe, false}};
       },
       "",
       "",
       "",
       {},
       true,
       true},
      {"bit rot.ogg",
       "multiplexed.ogg",
       [](std::string& f, const pages& p) { f[body_byte(f, p[9], 100)] ^= 0x08; },
       [](const std::string& s, const pages& p) {
         return said_list{{10, bit_reason(body_byte(s, p[9], 100), 3), false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      // Pages of 25 to 45 KB: the look proves the bit all the same.
      {"bit rot in a large frame.oga",
       "flac_large.oga",
       [](std::string& f, const pages& p) { f[body_byte(f, p[3], 20000)] ^= 0x20; },
       [](const std::string& s, const pages& p) {
         return said_list{{4, bit_reason(body_byte(s, p[3], 20000), 5), false}};
       },
       "",
       "",
       "",
       {},
       false,
       true,
       true,
       1,
       0,
       true},
      // The stream's last page: the look has closed the stream by the time
      // it plans the page, and the codec is the one its pages before told.
      {"bit rot in the last large page.oga",
       "flac_large.oga",
       [](std::string& f, const pages& p) { f[body_byte(f, p[4], 15000)] ^= 0x04; },
       [](const std::string& s, const pages& p) {
         return said_list{{5, bit_reason(body_byte(s, p[4], 15000), 2), false}};
       },
       "",
       "",
       "",
       {},
       false,
       true,
       true,
       1,
       0,
       true},
      // The sample rate's code of the page's first frame: its header takes a
      // byte less, and its CRC-8 is read a byte early.
      {"bit rot in a large frame header.oga",
       "flac_large.oga",
       [](std::string& f, const pages& p) { f[body_byte(f, p[3], 2)] ^= 0x01; },
       [](const std::string& s, const pages& p) {
         return said_list{{4, bit_reason(body_byte(s, p[3], 2), 0), false}};
       },
       "",
       "",
       "",
       {},
       false,
       true,
       true,
       1,
       0,
       true},
      // A page of headers of 11,648 bytes (a long tag, then the setup
      // header): a bit of a codebook's sync pattern breaks the setup header,
      // which parses again with it set back; one of a codebook's dimensions
      // leaves it parsing, and confirms nothing.
      {"setup bit on a large page.ogg",
       "vorbis_long_tag.ogg",
       [](std::string& f, const pages& p) { f[body_byte(f, p[1], 8078 + 8)] ^= 0x04; },
       [](const std::string& s, const pages& p) {
         return said_list{{2,
                           "; ein Bit gekippt im Setup-Header, Feld Codebuch: Synchronmuster (Byte " +
                               std::to_string(body_byte(s, p[1], 8078 + 8)) +
                               " der Datei, Bit 2): beschaedigt, vorher Kopie anlegen",
                           false}};
       },
       "",
       "",
       "",
       {},
       false,
       true,
       true,
       1,
       0,
       true},
      {"codebook bit on a large page.ogg",
       "vorbis_long_tag.ogg",
       [](std::string& f, const pages& p) { f[body_byte(f, p[1], 8078 + 699)] ^= 0x10; },
       [](const std::string& s, const pages& p) {
         return said_list{{2,
                           "; ein Bit gekippt im Setup-Header, Feld Codebuch: Dimensionen (Byte " +
                               std::to_string(body_byte(s, p[1], 8078 + 699)) +
                               " der Datei, Bit 4): beschaedigt, vorher Kopie anlegen",
                           false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      {"bit rot in a large page.opus",
       "opus_large.opus",
       [](std::string& f, const pages& p) { f[body_byte(f, p[2], 10000)] ^= 0x02; },
       [](const std::string& s, const pages& p) {
         return said_list{{3, bit_reason(body_byte(s, p[2], 10000), 1), false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      {"sector zeroed.opus",
       "opus.opus",
       [](std::string& f, const pages& p) {
         std::fill_n(f.begin() + static_cast<long>(body_byte(f, p[4], 512)), 512, 0);
       },
       [](const std::string&, const pages&) {
         return said_list{{5, "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)", false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      // Cut after the first page of a comment header with a cover picture,
      // which ends inside the packet: the stream is cut.
      {"cut.ogg",
       "cover.ogg",
       [](std::string& f, const pages& p) { f.resize(p[2].start); },
       [](const std::string&, const pages&) { return said_list{}; },
       "Stream 000003E9 endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n",
       "",
       "Stream 000003E9 endet ohne letzte Seite (EOS), vermutlich abgeschnitten",
       {.cut = 1},
       false,
       false},
      // 1,000 bytes lost, 100 bytes into page 5: its size reaches over the
      // start of the page after the hole, where the look goes on.
      {"hole.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) { f.erase(p[4].start + 100, 1000); },
       [](const std::string&, const pages& p) {
         return said_list{{5,
                           "... Page 5: abgeschnitten, bei Byte " + std::to_string(p[5].start - 1000) +
                               " beginnt in ihr eine ganze Seite: weiter dort\n",
                           true}};
       },
       "",
       "",
       "Seite 5 abgeschnitten, eine ganze Seite beginnt darin",
       {.holes = 1},
       false,
       false,
       true,
       1,
       8},
      // 80 bytes of junk between pages 4 and 5.
      {"junk.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) { f.insert(p[4].start, std::string(80, 'J')); },
       [](const std::string&, const pages& p) {
         return said_list{{5,
                           "Ab Byte " + std::to_string(p[4].start) +
                               ": 80 Bytes ohne Ogg-Seite uebersprungen, weiter mit der naechsten ganzen Seite\n",
                           true}};
       },
       "",
       "",
       "Luecke ohne Ogg-Seite, zuerst ab Byte 12265",
       {.holes = 1},
       false,
       false,
       true,
       1,
       8},
      // A track cut inside page 6, a whole one appended: the cut page's size
      // reaches over the second track's first pages, where the look goes on.
      {"appended.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) {
         f.resize(p[5].start + 1000);
         f += read_test_data("opus.opus");
       },
       [](const std::string&, const pages& p) {
         return said_list{{6,
                           "... Page 6: abgeschnitten, bei Byte " + std::to_string(p[5].start + 1000) +
                               " beginnt in ihr eine ganze Seite: weiter dort\n",
                           true}};
       },
       "Stream 000003E9 endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n",
       "",
       "Seite 6 abgeschnitten, eine ganze Seite beginnt darin; Stream 000003E9 endet ohne letzte Seite (EOS), "
       "vermutlich abgeschnitten",
       {.cut = 1, .holes = 1},
       false,
       false,
       true,
       1,
       12},
      // Tags at the end, which players pass over, and a tag edited in the
      // comment header: listed, as its one wrong page is safe.
      {"tags at end.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) {
         f[body_byte(f, p[1], 30)] = 'Z';
         std::string ape = "item";
         std::string footer = "APETAGEX";
         for (const std::uint32_t v : {2000U, 4U + 32U, 1U, 0U, 0U, 0U}) {
           std::string le(4, '\0');
           put_le32(le, 0, v);
           footer += le;
         }
         f += ape + footer + "TAG" + std::string(125, ' ');
       },
       [](const std::string&, const pages&) {
         return said_list{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)", false}};
       },
       "Die Datei endet mit einem APEv2-Tag (36 Bytes) nach der letzten Ogg-Seite; Player uebergehen ihn.\n"
       "Die Datei endet mit einem ID3v1-Tag (128 Bytes) nach der letzten Ogg-Seite; Player uebergehen ihn.\n",
       "",
       "endet mit einem APEv2-Tag (36 Bytes); endet mit einem ID3v1-Tag (128 Bytes)",
       {.tag_after = 1},
       true,
       true,
       false},
      // Cut after its last whole page: nothing tells it from a whole file
      // whose last page lacks its flag, which some encoders leave: a note.
      {"unmarked.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) { f.resize(p.back().start); },
       [](const std::string&, const pages&) { return said_list{}; },
       "Hinweis: Stream 000003E9 endet ohne letzte Seite (EOS), aber nach einem ganzen Paket: vermutlich vollstaendig, "
       "nur das Ende nicht markiert\n",
       "",
       "",
       {.unmarked = 1},
       false,
       false,
       true,
       0},
      {"id3.oga",
       "flac.oga",
       [](std::string& f, const pages& p) {
         f[body_byte(f, p[1], 10)] = 'Q';  // and a stale tag behind it
         f = std::string("ID3\x04\x00\x00\x00\x00\x01\x05", 10) + std::string(133, 'T') + f;
       },
       [](const std::string&, const pages&) {
         return said_list{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)", false}};
       },
       "",
       "beginnt mit einem ID3-Tag (143 Bytes)",
       "",
       {.tagged = 1},
       false,
       false},
      // Pages 3 and 4 lost, in a copy that skipped them.
      {"pages lost.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) { cut_out(f, p, 3, 4); },
       [](const std::string&, const pages&) {
         return said_list{{4, "Stream 000003E9: Seiten 3 bis 4 fehlen\n", true}};
       },
       "",
       "",
       "Seiten fehlen in Stream 000003E9",
       {.lost = 1},
       false,
       false},
      // A serial changed on every page, but page 4 carries the right checksum
      // for it: the pages before are no proof after all, those after not
      // called so.
      {"serial then right.opus",
       "opus.opus",
       [](std::string& f, const pages& p) {
         for (const page_span& page : p) put_le32(f, page.start + 14, 0x0BADF00D);
         put_le32(f, p[3].start + 22, right_crc(f, p[3].start, p[3].size));
       },
       [](const std::string& s, const pages& p) {
         said_list r;
         for (std::size_t i = 0; i < 3; ++i)
           r.push_back(
               {i + 1, "; nur die Seriennummer geaendert (war " + hex8(le32(s, p[i].start + 14)) + ")" + safe, false});
         r.push_back({4,
                      "Stream 0BADF00D: Seite 4 passt nicht zu einer geaenderten Seriennummer: die Seiten davor, so "
                      "erklaert, sind vielleicht beschaedigt\n",
                      true});
         for (std::size_t i = 4; i < p.size(); ++i)
           r.push_back({i + 1, "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)", false});
         return r;
       },
       "",
       "",
       "geaenderte Seriennummer von Stream 0BADF00D nicht bewiesen",
       {},
       false,
       true},
      // The same bit flipped at the same place of two pages of a stream, as
      // a copy through one bad buffer leaves it: both give the same old
      // serial, which proves nothing, since the stream's first page is right.
      {"bad buffer.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) {
         f[p[3].start + 200] ^= 0x04;
         f[p[5].start + 200] ^= 0x04;
       },
       [](const std::string&, const pages& p) {
         return said_list{{4, bit_reason(p[3].start + 200, 2), false}, {6, bit_reason(p[5].start + 200, 2), false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      // A muxer that took zlib's CRC-32 for Ogg's, on every page.
      {"zlib checksums.opus",
       "opus.opus",
       [](std::string& f, const pages& p) {
         for (const page_span& page : p) {
           std::string zeroed = f.substr(page.start, page.size);
           put_le32(zeroed, 22, 0);
           put_le32(f, page.start + 22,
                    crc32_reflected(0, reinterpret_cast<const unsigned char*>(zeroed.data()), zeroed.size()));
         }
       },
       [](const std::string&, const pages& p) {
         said_list r;
         for (std::size_t i = 0; i < p.size(); ++i)
           r.push_back({i + 1, "; jede Seite bis hier mit der Pruefsumme von zlib statt der von Ogg" + safe, false});
         return r;
       },
       "",
       "",
       "",
       {},
       true,
       true},
      // Two pages that carry 0, as a program that never made the checksum
      // leaves them, and then a right one: the two prove nothing.
      {"zeros then right.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) {
         put_le32(f, p[0].start + 22, 0);
         put_le32(f, p[1].start + 22, 0);
       },
       [](const std::string&, const pages&) {
         return said_list{{1, "; jede Seite bis hier mit Pruefsumme 0 (nie berechnet)" + safe, false},
                          {2, "; jede Seite bis hier mit Pruefsumme 0 (nie berechnet)" + safe, false},
                          {3,
                           "Seite 3 traegt keine so falsch berechnete Pruefsumme: die Seiten davor, so erklaert, sind "
                           "vielleicht beschaedigt\n",
                           true}};
       },
       "",
       "",
       "falsch berechnete Pruefsummen nicht bewiesen",
       {},
       false,
       true},
      // One bit flipped in a Vorbis codebook, on the page of the comment and
      // setup headers, where no tag editor writes: damaged, named.
      {"codebook bit.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) { f[p[1].start + p[1].size - 200] ^= 0x10; },
       [](const std::string&, const pages& p) {
         return said_list{{2,
                           "; ein Bit gekippt im Setup-Header, Feld Codebuch: Laengen (Byte " +
                               std::to_string(p[1].start + p[1].size - 200) +
                               " der Datei, Bit 4): beschaedigt, vorher Kopie anlegen",
                           false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      // Eight bytes of the setup header changed: it does not parse.
      {"setup damaged.ogg",
       "vorbis.ogg",
       [](std::string& f, const pages& p) {
         for (std::size_t k = 0; k < 8; ++k) f[p[1].start + p[1].size - 300 + k] ^= 0x5A;
       },
       [](const std::string&, const pages&) {
         return said_list{
             {2, "; Stream-Header beschaedigt: Setup-Header nicht lesbar, Feld Codebuch: Laengen: vorher Kopie anlegen",
              false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      // One bit of the Opus output gain: 32 dB louder, on page 1.
      {"opus gain.opus",
       "opus.opus",
       [](std::string& f, const pages& p) { f[body_byte(f, p[0], 17)] ^= 0x08; },
       [](const std::string& s, const pages& p) {
         return said_list{{1,
                           "; ein Bit gekippt im OpusHead, Feld Ausgabeverstaerkung (Byte " +
                               std::to_string(body_byte(s, p[0], 17)) +
                               " der Datei, Bit 3): beschaedigt, vorher Kopie "
                               "anlegen",
                           false}};
       },
       "",
       "",
       "",
       {},
       false,
       true},
      // A tag edited inside the cover picture, on a page of granule
      // position -1: a page of headers all the same, whole: stale.
      {"cover edited.ogg",
       "cover.ogg",
       [](std::string& f, const pages& p) {
         f[body_byte(f, p[1], 30000)] ^= 0x03;  // "A" of the picture's zeros in base64, now "B"
         f[body_byte(f, p[1], 30001)] ^= 0x03;
       },
       [](const std::string&, const pages&) {
         return said_list{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)", false}};
       },
       "",
       "",
       "",
       {},
       true,
       true},
      // The cover's page edited as above, and the comment header's framing
      // bit, on the page after, cleared with that page's checksum made right:
      // the header, once ended, does not parse, and takes back what page 2
      // was called.
      {"cover then broken.ogg",
       "cover.ogg",
       [](std::string& f, const pages& p) {
         f[body_byte(f, p[1], 30000)] ^= 0x03;  // "A" of the picture's zeros in base64, now "B"
         // The end of the comment packet on page 3: its first lacing values.
         std::size_t end = 0;
         for (std::size_t i = 0;; ++i) {
           const auto lacing = static_cast<unsigned char>(f[p[2].start + 27 + i]);
           end += lacing;
           if (lacing < 255) break;
         }
         f[body_byte(f, p[2], end - 1)] = 0;
         put_le32(f, p[2].start + 22, right_crc(f, p[2].start, p[2].size));
       },
       [](const std::string&, const pages&) {
         return said_list{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)", false},
                          {3,
                           "Stream 000003E9: Kommentar-Header nicht lesbar, Feld Framing-Bit: die Seiten davor, als "
                           "Stream-Header sicher erklaert, sind beschaedigt\n",
                           true}};
       },
       "",
       "",
       "Stream-Header von Stream 000003E9 nicht lesbar",
       {},
       false,
       true},
      // FLAC, its last page cut off after a whole packet: the granule
      // position of the page before falls short of the samples its
      // STREAMINFO gives: cut.
      {"flac cut.oga",
       "flac.oga",
       [](std::string& f, const pages& p) { f.resize(p.back().start); },
       [](const std::string&, const pages&) { return said_list{}; },
       "Stream 00000BBB endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n",
       "",
       "Stream 00000BBB endet ohne letzte Seite (EOS), vermutlich abgeschnitten",
       {.cut = 1},
       false,
       false},
      // FLAC whole, its last page's flag cleared (its checksum made right):
      // all the samples are there, the end only not marked.
      {"flac unmarked.oga",
       "flac.oga",
       [](std::string& f, const pages& p) {
         f[p.back().start + 5] = static_cast<char>(f[p.back().start + 5] & ~0x04);
         put_le32(f, p.back().start + 22, right_crc(f, p.back().start, p.back().size));
       },
       [](const std::string&, const pages&) { return said_list{}; },
       "Hinweis: Stream 00000BBB endet ohne letzte Seite (EOS), aber nach einem ganzen Paket: vermutlich vollstaendig, "
       "nur das Ende nicht markiert\n",
       "",
       "",
       {.unmarked = 1},
       false,
       false,
       true,
       0},
      // Pages 3 onwards moved up by 5000, beyond any window: their old
      // numbers run on from the page before, which proves it.
      {"renumbered far.ogg", "vorbis.ogg", moved_up(5000), renumbered_from_page_3, "", "", "", {}, true, true, false},
      // Page 2 of a stream cut out and the pages after it renumbered, their
      // checksums left: today's numbers run on, the old ones show the gap.
      {"cut and renumbered.opus",
       "opus.opus",
       [](std::string& f, const pages& p) {
         for (std::size_t i = 3; i < p.size(); ++i) put_le32(f, p[i].start + 18, le32(f, p[i].start + 18) - 1);
         cut_out(f, p, 2, 2);
       },
       [](const std::string& s, const pages& p) {
         said_list r{{3, "Stream 000007D2: Seite 2 fehlt\n", true}};
         for (std::size_t i = 3; i < p.size(); ++i) r.push_back({i, renumbered(le32(s, p[i].start + 18)), false});
         return r;
       },
       "",
       "",
       "Seiten fehlen in Stream 000007D2",
       {.lost = 1},
       false,
       false},
  };
}

// The look's lines of a damaged file, the file as damaged, and its pages.
struct looked_at {
  std::string file;
  std::string walked;  // from its first page
  pages now;           // the pages of `walked`
};

looked_at damaged(const damaged_file& d) {
  const std::string source = encoded(d.source);
  std::string file = source;
  d.damage(file, whole_pages(source));
  const std::size_t tag = file.compare(0, 3, "ID3") == 0 ? file.size() - source.size() : 0;
  const std::string walked = file.substr(tag);
  return {file, walked, whole_pages(walked)};
}

said_list said_of(const damaged_file& d) {
  const std::string source = encoded(d.source);
  return d.said(source, whole_pages(source));
}

std::size_t wrong_pages_of(const damaged_file& d) {
  const said_list said = said_of(d);
  return static_cast<std::size_t>(
      std::count_if(said.begin(), said.end(), [](const said_of_page& s) { return !s.before; }));
}
std::size_t safe_pages_of(const damaged_file& d) {
  const said_list said = said_of(d);
  return static_cast<std::size_t>(std::count_if(said.begin(), said.end(), [](const said_of_page& s) {
    return !s.before && s.line.find("sicher zu korrigieren") != std::string::npos;
  }));
}

// The look's report of one damaged file, as it states.
std::string report_of(const damaged_file& d) {
  const looked_at a = damaged(d);
  std::string expected = examining(d.name);
  if (a.file.compare(0, 3, "ID3") == 0)
    expected +=
        "Die Datei beginnt mit einem ID3-Tag (143 Bytes) vor der ersten Ogg-Seite; brendlum liest sie ab dem "
        "ersten Byte und kann sie so nicht korrigieren.\n";
  for (const said_of_page& s : said_of(d)) {
    const page_span& p = a.now[s.page - 1];
    expected += s.before ? s.line
                         : page_line(static_cast<int>(s.page),
                                     "chksum=" + hex8(stored_crc(a.walked, p.start)) + " falsch, richtig waere " +
                                         hex8(right_crc(a.walked, p.start, p.size)) + s.line + "\n");
  }
  return expected + d.after_pages + closing(d.name, d.checked != 0 ? d.checked : a.now.size(), wrong_pages_of(d));
}

// Its line with -q, for a file found as `shown`.
std::string quiet_line_of(const damaged_file& d, const std::string& shown) {
  std::vector<std::string> parts;
  if (!d.quiet_before.empty()) parts.push_back(d.quiet_before);
  if (const std::size_t wrong = wrong_pages_of(d); wrong > 0) {
    const std::size_t checked = d.checked != 0 ? d.checked : damaged(d).now.size();
    parts.push_back(std::to_string(wrong) + " von " + std::to_string(checked) + (checked == 1 ? " Seite" : " Seiten") +
                    " falsch (" + std::to_string(safe_pages_of(d)) + " sicher zu korrigieren)");
  }
  if (!d.quiet_after.empty()) parts.push_back(d.quiet_after);
  if (parts.empty()) return "";  // a note only
  std::string line = shown + ": ";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? "; " : "") + parts[i];
  return line + "\n";
}

// The counts of the summary of a run over the library and `more` files,
// `more_wrong` of them with wrong pages, and the findings `extra` of those.
struct run_facts {
  std::uint64_t files = 0, files_wrong = 0, unreadable = 0, pages_wrong = 0, pages_safe = 0;
  other_findings other;
};
run_facts facts_of(const std::vector<damaged_file>& files) {
  run_facts f;
  for (const damaged_file& d : files) {
    ++f.files;
    f.files_wrong += wrong_pages_of(d) > 0 ? 1 : 0;
    f.pages_wrong += wrong_pages_of(d);
    f.pages_safe += safe_pages_of(d);
    f.other.unfinished += d.other.unfinished;
    f.other.not_ogg += d.other.not_ogg;
    f.other.cut += d.other.cut;
    f.other.tagged += d.other.tagged;
    f.other.lost += d.other.lost;
    f.other.unmarked += d.other.unmarked;
    f.other.holes += d.other.holes;
    f.other.tag_after += d.other.tag_after;
  }
  return f;
}
std::string summary_of(const run_facts& f) {
  return summary(f.files, f.files_wrong, f.unreadable, f.pages_wrong, f.pages_safe, f.other);
}

void write_library(const std::string& dir) {
  std::filesystem::create_directory(dir);
  for (const damaged_file& d : library()) write_file(dir + "/" + d.name, damaged(d).file);
}

TEST(check_reasons, each_kind_of_damage_is_told_and_only_stale_files_are_listed) {
  const std::string dir = make_temp_dir() + "/Music";
  write_library(dir);
  std::vector<std::string> stale;
  std::vector<std::string> listed;
  for (const damaged_file& d : library()) {
    if (d.stale) stale.push_back(d.name);
    if (d.listed) listed.push_back(d.name);
    const finished looked = run(brendlum_check({d.name}, dir));
    EXPECT_EQ(looked.out, with_line_breaks(report_of(d))) << d.name;
    EXPECT_EQ(looked.status, d.status) << d.name;
  }

  // The list of the library, with and without --only-stale, in the walk's
  // order; brendlum mends the stale ones, and they are whole after.
  const auto list_of = [&](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) list += in_music(name) + '\0';
    return list;
  };
  const finished all = run(brendlum_check({"--list=all.list", "Music"}, dir + "/.."));
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(read_file(dir + "/../all.list"), list_of(listed));
  EXPECT_NE(all.out.find(with_line_breaks(summary_of(facts_of(library())))), std::string::npos) << all.out;

  const finished only = run(brendlum_check({"Music", "--only-stale", "-l", "stale.list"}, dir + "/.."));
  EXPECT_EQ(only.out, all.out);
  EXPECT_EQ(read_file(dir + "/../stale.list"), list_of(stale));

  for (const damaged_file& d : library()) {
    if (!d.stale) continue;
    EXPECT_EQ(run(brendlum({d.name}, dir)).status, 0);
    EXPECT_EQ(run(brendlum_check({d.name}, dir)).status, d.whole_once_mended ? 0 : 1) << d.name;
  }
  // The gap that renumbering left, once nothing proves the old numbers.
  EXPECT_EQ(run(brendlum_check({"-q", "renumbered.oga"}, dir)).out,
            with_line_breaks("renumbered.oga: Seiten fehlen in Stream 00000BBB\n"));
}

// The same library with a sound file, a text file, a file cut inside a page
// and a name that is missing: -q names exactly the files with a finding, one
// line each, and its summary is the full run's, which counts them all.
TEST(check_reasons, quiet_names_exactly_the_files_with_a_finding) {
  const std::string top = make_temp_dir();
  const std::string dir = top + "/Music";
  write_library(dir);
  write_file(dir + "/sound.ogg", encoded("vorbis.ogg"));
  write_file(dir + "/notes.ogg", "Einkaufsliste: Brot, Milch\n");
  const std::string flac = encoded("flac.oga");
  write_file(dir + "/half.oga", flac.substr(0, whole_pages(flac)[3].start + 100));

  // In the walk's order: the names sorted, then the missing one.
  std::vector<std::pair<std::string, std::string>> lines = {
      {"half.oga", in_music("half.oga") + ": endet mitten in Seite 4\n"},
      {"notes.ogg", in_music("notes.ogg") + ": keine Ogg-Datei\n"},
  };
  for (const damaged_file& d : library()) lines.emplace_back(d.name, quiet_line_of(d, in_music(d.name)));
  std::sort(lines.begin(), lines.end());
  std::string quiet;
  for (const auto& [name, line] : lines) quiet += line;
  quiet += "missing.ogg: nicht lesbar (No such file or directory)\n";
  run_facts facts = facts_of(library());
  facts.files += 4;  // sound, notes, half, missing
  facts.unreadable = 1;
  facts.other.unfinished += 1;
  facts.other.not_ogg += 1;
  const std::string sum = summary_of(facts);
  for (const char* q : {"-q", "--quiet"}) {
    const finished ran = run(brendlum_check({q, "Music", "missing.ogg"}, top));
    EXPECT_EQ(ran.out, with_line_breaks(quiet + sum)) << q;
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.status, 2);
  }
  // The full report ends with the same summary.
  const finished full = run(brendlum_check({"Music", "missing.ogg"}, top));
  EXPECT_EQ(full.out.substr(full.out.size() - with_line_breaks(sum).size()), with_line_breaks(sum));
  EXPECT_EQ(full.status, 2);

  // A library without findings gives nothing but the summary.
  const finished sound = run(brendlum_check({"-q", "Music/sound.ogg", "Music/sound.ogg"}, top));
  EXPECT_EQ(sound.out, with_line_breaks(summary(2, 0, 0, 0, 0)));
  EXPECT_EQ(sound.status, 0);
}

// Each file of the library in German, in English and as JSON: the same
// findings, in the same order, with the same values; the JSON, read by
// Python's parser, says what the lines say, and what the library states.
TEST(check_reasons, each_file_says_the_same_in_both_languages_and_in_json) {
  const std::string dir = make_temp_dir() + "/Music";
  write_library(dir);
  for (const damaged_file& d : library()) {
    const finished german = run(brendlum_check({d.name}, dir));
    const finished english = run(in_english(brendlum_check({d.name}, dir)));
    const finished json = run(brendlum_check({"--json", d.name}, dir));
    const std::vector<line_fact> said = facts_of_lines(german.out, language::german);
    EXPECT_EQ(facts_of_lines(english.out, language::english), said) << d.name << "\n" << english.out;
    EXPECT_NE(english.out, german.out) << d.name;
    EXPECT_EQ(english.status, d.status) << d.name;
    EXPECT_EQ(json.status, d.status) << d.name;

    // The file's object, its findings, and the summary of one file.
    ASSERT_FALSE(said.empty());
    ASSERT_EQ(said.back().kind, "closing") << d.name;
    const std::size_t wrong = wrong_pages_of(d);
    std::vector<std::string> expected = {"file " + hex_of(d.name) + " " + said.back().values.at(2) + " " +
                                         std::to_string(wrong) + " " + std::to_string(safe_pages_of(d)) + " " +
                                         std::to_string(d.status) + (d.listed ? " true -" : " false")};
    for (const line_fact& fact : said)
      if (const std::string line = json_fact_of(fact); !line.empty()) expected.push_back(line);
    expected.push_back("summary 1 " + std::to_string(wrong > 0 ? 1 : 0) + " " + std::to_string(wrong) + " " +
                       std::to_string(safe_pages_of(d)));
    std::vector<std::string> got = facts_of_json(json.out);
    // Endings have no line of their own (the walk's end says them), and a
    // file kept off the list says why.
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const std::string& l) {
                               return l == "finding not_a_page" || l == "finding partial_page" ||
                                      l == "finding read_error";
                             }),
              got.end());
    if (!got.empty() && !d.listed) got[0] = got[0].substr(0, got[0].rfind(' '));
    EXPECT_EQ(got, expected) << d.name << "\n" << json.out;
  }
  // The whole library in one run: an object a file, and the summary's
  // counts as the summary line's.
  const finished all = run(brendlum_check({"--json", "Music"}, dir + "/.."));
  const std::vector<std::string> facts = facts_of_json(all.out);
  const run_facts f = facts_of(library());
  EXPECT_EQ(std::count_if(facts.begin(), facts.end(), [](const std::string& l) { return l.starts_with("file "); }),
            static_cast<std::ptrdiff_t>(library().size()));
  ASSERT_FALSE(facts.empty());
  EXPECT_EQ(facts.back(), "summary " + std::to_string(f.files) + " " + std::to_string(f.files_wrong) + " " +
                              std::to_string(f.pages_wrong) + " " + std::to_string(f.pages_safe));
}

// The anchor for the summaries worked out above: one written by hand.
TEST(check_reasons, a_summary_written_out) {
  const std::string dir = make_temp_dir() + "/Music";
  write_library(dir);
  const finished ran = run(brendlum_check({"-q", "tag edited.ogg", "cut.ogg", "id3.oga", "pages lost.ogg"}, dir));
  const std::string expected =
      "tag edited.ogg: 1 von 8 Seiten falsch (1 sicher zu korrigieren)\n"
      "cut.ogg: Stream 000003E9 endet ohne letzte Seite (EOS), vermutlich abgeschnitten\n"
      "id3.oga: beginnt mit einem ID3-Tag (143 Bytes); 1 von 7 Seiten falsch (1 sicher zu korrigieren)\n"
      "pages lost.ogg: Seiten fehlen in Stream 000003E9\n"
      "\nZusammen: 4 Dateien geprueft, 2 mit falschen Seiten, 0 nicht lesbar, 2 falsche Seiten insgesamt, davon 2 "
      "sicher zu korrigieren; 1 abgeschnitten (Stream ohne letzte Seite); 1 mit ID3-Tag vor der ersten Seite; 1 mit "
      "fehlenden Seiten\n";
  EXPECT_EQ(ran.out, with_line_breaks(expected));
  EXPECT_EQ(ran.status, 1);
}

// What brendlum-repair does to each page of the library: the right checksum
// where the look proves it safe, the bit set back where it proves one bit
// flipped on a page of up to 11,450 bytes, or on a larger one where the
// codec confirms it, nothing elsewhere, nor anywhere in a file whose look
// takes an explanation back.
enum class page_fate { restamped, set_back, left };
bool takes_back(const said_list& said) {
  return std::any_of(said.begin(), said.end(), [](const said_of_page& s) {
    return s.before && s.line.find("die Seiten davor") != std::string::npos;
  });
}
page_fate fate_of(const damaged_file& d, const said_list& said, const said_of_page& s, const page_span& page) {
  if (takes_back(said)) return page_fate::left;
  if (s.line.find("sicher zu korrigieren") != std::string::npos) return page_fate::restamped;
  if (s.line.starts_with("; ein Bit gekippt") && (page.size <= 11450 || d.codec_confirms)) return page_fate::set_back;
  return page_fate::left;
}

// The file as brendlum-repair should leave it, and how many of its wrong
// pages it leaves.
std::string repaired_of(const damaged_file& d, std::size_t* left) {
  const looked_at a = damaged(d);
  const std::string source = encoded(d.source);
  const pages before = whole_pages(source);
  std::string walked = a.walked;
  const said_list said = said_of(d);
  *left = 0;
  for (const said_of_page& s : said) {
    if (s.before) continue;
    const page_span& p = a.now[s.page - 1];
    const page_fate fate = fate_of(d, said, s, p);
    if (fate == page_fate::left) ++*left;
    if (fate == page_fate::restamped) put_le32(walked, p.start + 22, right_crc(walked, p.start, p.size));
    if (fate == page_fate::set_back) walked.replace(p.start, p.size, source.substr(before[s.page - 1].start, p.size));
  }
  return a.file.substr(0, a.file.size() - a.walked.size()) + walked;
}

// What brendlum-repair's JSON says was done to each wrong page, as "PAGE
// WHAT" (a page left without why), in the order of the pages.
std::vector<std::string> repairs_in_json(const std::vector<std::string>& facts) {
  std::vector<std::string> done;
  for (const std::string& fact : facts) {
    std::istringstream words(fact);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() == 6 && w[0] == "finding") done.push_back(w[2] + " " + w[5].substr(0, w[5].find('/')));
  }
  return done;
}
// The same as the fates of the file's wrong pages say it.
std::vector<std::string> repairs_expected(const damaged_file& d, bool dry_run) {
  const said_list said = said_of(d);
  const pages now = damaged(d).now;
  std::vector<std::string> done;
  for (const said_of_page& s : said) {
    if (s.before) continue;
    const page_fate fate = fate_of(d, said, s, now[s.page - 1]);
    const char* const what = fate == page_fate::left       ? "left"
                             : fate == page_fate::set_back ? (dry_run ? "would_set_bit_back" : "bit_set_back")
                                                           : (dry_run ? "would_restamp" : "restamped");
    done.push_back(std::to_string(s.page) + " " + what);
  }
  return done;
}

// Whether the look finds more in the file than its wrong pages (status 1).
bool other_than_pages(const damaged_file& d) {
  const other_findings& o = d.other;
  return o.unfinished + o.not_ogg + o.cut + o.tagged + o.lost + o.holes + o.tag_after > 0 || takes_back(said_of(d));
}

// The library repaired: the stale files as brendlum would mend them, those
// with a flipped bit as they were before, the others not touched in a byte;
// --undo then gives back every file as it was damaged.
TEST(check_reasons, the_library_is_repaired_as_the_look_proves_and_undone) {
  const std::string top = make_temp_dir();
  const std::string dir = top + "/Music";
  write_library(dir);
  const std::vector<damaged_file> all = library();
  for (const damaged_file& d : all) {
    SCOPED_TRACE(d.name);
    std::size_t left = 0;
    const std::string expected = repaired_of(d, &left);
    const finished dry = run(brendlum_repair({"--dry-run", d.name}, dir));
    const finished dry_json = run(brendlum_repair({"--dry-run", "--json", d.name}, dir));
    const finished dry_english = run(in_english(brendlum_repair({"--dry-run", d.name}, dir)));
    EXPECT_EQ(read_file(dir + "/" + d.name), damaged(d).file) << "a dry run wrote";
    if (&d == &all.front()) {
      EXPECT_FALSE(std::filesystem::exists(dir + "/state")) << "a dry run made the state folder";
    }
    const std::string journal = "journal-" + std::to_string(&d - all.data());
    const finished done = run(brendlum_repair({"--journal=" + journal, d.name}, dir));
    EXPECT_TRUE(read_file(dir + "/" + d.name) == expected);
    EXPECT_EQ(done.status, left > 0 || other_than_pages(d) ? 1 : 0) << done.out;
    // A proved bit left, the file taking nothing back: its page is too
    // large, and the codec does not confirm it.
    const said_list said = said_of(d);
    const pages now = damaged(d).now;
    for (const said_of_page& s : said) {
      if (!s.before && !takes_back(said) && s.line.starts_with("; ein Bit gekippt") &&
          fate_of(d, said, s, now[s.page - 1]) == page_fate::left) {
        EXPECT_NE(done.out.find(with_line_breaks("... Page " + std::to_string(s.page) +
                                                 ": gelassen, Seite groesser als 11450 Bytes und das Bit vom Codec "
                                                 "nicht bestaetigt\n")),
                  std::string::npos)
            << done.out;
      }
    }
    EXPECT_EQ(dry.status, done.status);
    EXPECT_EQ(repairs_in_json(facts_of_json(dry_json.out)), repairs_expected(d, true)) << dry_json.out;
    EXPECT_EQ(dry_json.status, done.status);
    // In English, the same lines, none of them German.
    EXPECT_EQ(dry_english.status, done.status);
    EXPECT_EQ(std::count(dry_english.out.begin(), dry_english.out.end(), '\n'),
              std::count(dry.out.begin(), dry.out.end(), '\n'));
    for (const char* german : {"wuerde", "gelassen", "geprueft", "falsch"})
      EXPECT_EQ(dry_english.out.find(german), std::string::npos) << dry_english.out;
    // A page line of the look's for each wrong page, and one of the repair.
    EXPECT_EQ(
        std::count(done.out.begin(), done.out.end(), '\n'),
        std::count(dry.out.begin(), dry.out.end(), '\n') + (done.out.find("Undo-Journal: ") != std::string::npos));
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string journal = "journal-" + std::to_string(i);
    if (!std::filesystem::exists(dir + "/" + journal)) continue;
    const finished undone = run(brendlum_repair({"--undo", journal}, dir));
    EXPECT_EQ(undone.status, 0) << undone.out;
  }
  for (const damaged_file& d : all) EXPECT_TRUE(read_file(dir + "/" + d.name) == damaged(d).file) << d.name;
  // The whole library in one run, in JSON: what was done to each page, and
  // the summary's counts of it and its journal.
  const finished json = run(brendlum_repair({"--json", "--journal=all", "Music"}, top));
  const std::vector<std::string> facts = facts_of_json(json.out);
  std::vector<std::string> expected;
  std::size_t whole = 0;
  std::size_t in_part = 0;
  std::size_t left_files = 0;
  std::size_t fates[3] = {};  // the pages re-stamped, set back, left
  for (const damaged_file& d : all) {
    std::size_t left = 0;
    EXPECT_TRUE(read_file(dir + "/" + d.name) == repaired_of(d, &left)) << d.name;
    for (const std::string& r : repairs_expected(d, false)) {
      expected.push_back(r);
      ++fates[r.ends_with("restamped") ? 0 : r.ends_with("bit_set_back") ? 1 : 2];
    }
    const std::size_t wrong = repairs_expected(d, false).size();
    whole += wrong > 0 && left == 0 ? 1 : 0;
    in_part += left > 0 && left < wrong ? 1 : 0;
    left_files += wrong > 0 && left == wrong ? 1 : 0;
  }
  // The files in the folder's order, the pages of each in theirs.
  std::vector<std::string> got = repairs_in_json(facts);
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  ASSERT_FALSE(facts.empty());
  EXPECT_EQ(facts.back(), "repair_summary " + std::to_string(whole) + " " + std::to_string(in_part) + " " +
                              std::to_string(left_files) + " " + std::to_string(fates[0]) + " " +
                              std::to_string(fates[1]) + " " + std::to_string(fates[2]) + " 616c6c");
  EXPECT_EQ(run(brendlum_repair({"--undo", "all"}, top)).status, 0);
  for (const damaged_file& d : all) EXPECT_TRUE(read_file(dir + "/" + d.name) == damaged(d).file) << d.name;
}

// A folder of stale and damaged files, and a file mixed of both: in one
// run, every change in one journal, the summary counting files and pages;
// the stale pages are repaired and the damaged ones left. A file changed
// after the repair keeps what it has through --undo.
TEST(check_reasons, a_mixed_folder_is_repaired_in_part_and_undone_where_unchanged) {
  const std::string top = make_temp_dir();
  const std::string dir = top + "/Music";
  std::filesystem::create_directory(dir);
  const std::string vorbis = encoded("vorbis.ogg");
  const pages p = whole_pages(vorbis);
  std::string mixed = vorbis;
  mixed[body_byte(mixed, p[1], 30)] = 'Z';                                                // a tag: stale
  mixed[p[3].start + 300] ^= 0x40;                                                        // one bit
  std::fill_n(mixed.begin() + static_cast<long>(body_byte(mixed, p[5], 100)), 64, '\0');  // unexplained
  std::string stale = vorbis;
  put_le32(stale, p[2].start + 18, le32(stale, p[2].start + 18) + 1);  // renumbered
  write_file(dir + "/mixed.ogg", mixed);
  write_file(dir + "/stale.ogg", stale);
  write_file(dir + "/right.ogg", vorbis);

  const finished done = run(brendlum_repair({"-q", "Music"}, top));
  EXPECT_EQ(done.status, 1);
  std::string expected_mixed = mixed;
  put_le32(expected_mixed, p[1].start + 22, right_crc(mixed, p[1].start, p[1].size));
  expected_mixed[p[3].start + 300] ^= 0x40;
  std::string expected_stale = stale;
  put_le32(expected_stale, p[2].start + 22, right_crc(stale, p[2].start, p[2].size));
  EXPECT_TRUE(read_file(dir + "/mixed.ogg") == expected_mixed);
  EXPECT_TRUE(read_file(dir + "/stale.ogg") == expected_stale);
  EXPECT_TRUE(read_file(dir + "/right.ogg") == vorbis);
  const std::string lines = done.out.substr(0, done.out.find(with_line_breaks("\nZusammen")));
  EXPECT_EQ(lines, with_line_breaks(in_music("mixed.ogg") + ": 1 neu gestempelt, 1 Bit zurueckgesetzt, 1 gelassen\n" +
                                    in_music("stale.ogg") + ": 1 neu gestempelt, 0 Bit zurueckgesetzt, 0 gelassen\n"));
  EXPECT_NE(done.out.find(with_line_breaks("\nRepariert: 1 Datei ganz, 1 teilweise, 0 gelassen; Seiten: 2 neu "
                                           "gestempelt, 1 Bit zurueckgesetzt, 1 gelassen\nUndo-Journal: ")),
            std::string::npos)
      << done.out;
  // One journal, named last; then stale.ogg changed by another program at
  // the page repaired.
  const std::size_t named = done.out.rfind("Undo-Journal: ") + 14;
  const std::string journal = done.out.substr(named, done.out.find(' ', named) - named);
  if (!starts_windows_program(repairer_command())) {
    EXPECT_EQ(std::filesystem::path(journal).parent_path(), std::filesystem::path(top) / "state" / "brendlum");
  }
  std::string edited = read_file(dir + "/stale.ogg");
  edited[p[2].start + 22] ^= 0x01;
  write_file(dir + "/stale.ogg", edited);
  const finished undone = run(brendlum_repair({"--undo", journal}, top));
  EXPECT_EQ(undone.status, 1);
  EXPECT_NE(undone.out.find("stale.ogg: seit der Reparatur geaendert, behaelt an 1 Stelle, was es jetzt hat"),
            std::string::npos)
      << undone.out;
  EXPECT_TRUE(read_file(dir + "/mixed.ogg") == mixed);
  EXPECT_TRUE(read_file(dir + "/stale.ogg") == edited);
}

}  // namespace
