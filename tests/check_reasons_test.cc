// SPDX-License-Identifier: MIT
// A small library of real encoders' files, damaged the ways real files get
// wrong checksums: brendlum-check says for each wrong page why it is wrong,
// names a stream that stops without its last page and an ID3 tag in front,
// and --only-stale lists exactly the files whose every wrong page is safe
// to correct. brendlum then mends those, and a second look finds them whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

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

struct damaged_file {
  const char* name;
  const char* source;
  std::function<void(std::string&, const std::vector<page_span>&)> damage;
  // What the look says of the wrong pages, by page number from 1, and what
  // it says after them.
  std::function<std::vector<std::pair<std::size_t, std::string>>(const std::string& source,
                                                                 const std::vector<page_span>&)>
      reasons;
  std::string after_pages;
  bool stale;   // every wrong page safe to correct: on the --only-stale list
  bool listed;  // on the list without --only-stale
};

std::string bit_reason(std::size_t byte, int bit) {
  return "; ein Bit gekippt (Byte " + std::to_string(byte) + " der Datei, Bit " + std::to_string(bit) +
         "): beschaedigt, vorher Kopie anlegen";
}

// Byte `k` of the body of page `p`.
std::size_t body_byte(const std::string& file, const page_span& p, std::size_t k) {
  return p.start + 27 + static_cast<unsigned char>(file[p.start + 26]) + k;
}

std::vector<damaged_file> library() {
  using pages = std::vector<page_span>;
  using reasons = std::vector<std::pair<std::size_t, std::string>>;
  return {
      {"tag edited.ogg", "vorbis.ogg", [](std::string& f, const pages& p) { f[body_byte(f, p[1], 30)] = 'Z'; },
       [](const std::string&, const pages&) {
         return reasons{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)"}};
       },
       "", true, true},
      {"serial changed.opus", "opus.opus",
       [](std::string& f, const pages& p) {
         for (const page_span& page : p) put_le32(f, page.start + 14, 0x0BADF00D);
       },
       [](const std::string& s, const pages& p) {
         reasons r;
         for (std::size_t i = 0; i < p.size(); ++i)
           r.push_back({i + 1, "; nur die Seriennummer geaendert (war " + hex8(le32(s, p[i].start + 14)) + ")" + safe});
         return r;
       },
       "", true, true},
      {"renumbered.oga", "flac.oga",
       [](std::string& f, const pages& p) {
         for (std::size_t i = 2; i < p.size(); ++i) put_le32(f, p[i].start + 18, le32(f, p[i].start + 18) + 1);
       },
       [](const std::string& s, const pages& p) {
         reasons r;
         for (std::size_t i = 2; i < p.size(); ++i)
           r.push_back({i + 1, "; nur die Seitennummer geaendert (war " + std::to_string(le32(s, p[i].start + 18)) +
                                   ")" + safe});
         return r;
       },
       "", true, true},
      {"flags.spx", "speex.spx",
       [](std::string& f, const pages& p) { f[p[3].start + 5] = static_cast<char>(f[p[3].start + 5] ^ 0x01); },
       [](const std::string& s, const pages& p) {
         return reasons{{4, "; nur die Kopf-Flags geaendert (waren " +
                                hex8(static_cast<unsigned char>(s[p[3].start + 5])).substr(6) + ")" + safe}};
       },
       "", true, true},
      {"checksum bit.ogg", "chained.ogg",
       [](std::string& f, const pages& p) { f[p[6].start + 23] = static_cast<char>(f[p[6].start + 23] ^ 0x40); },
       [](const std::string&, const pages&) {
         return reasons{{7, "; nur die Pruefsumme selbst verfaelscht" + safe}};
       },
       "", true, true},
      {"bit rot.ogg", "multiplexed.ogg", [](std::string& f, const pages& p) { f[body_byte(f, p[9], 100)] ^= 0x08; },
       [](const std::string& s, const pages& p) {
         return reasons{{10, bit_reason(body_byte(s, p[9], 100), 3)}};
       },
       "", false, true},
      {"sector zeroed.opus", "opus.opus",
       [](std::string& f, const pages& p) {
         std::fill_n(f.begin() + static_cast<long>(body_byte(f, p[4], 512)), 512, 0);
       },
       [](const std::string&, const pages&) {
         return reasons{{5, "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)"}};
       },
       "", false, true},
      {"cut.ogg", "vorbis.ogg", [](std::string& f, const pages& p) { f.resize(p.back().start); },
       [](const std::string&, const pages&) { return reasons{}; },
       "Stream 000003E9 endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n", false, false},
      {"id3.oga", "flac.oga",
       [](std::string& f, const pages& p) {
         f[body_byte(f, p[1], 10)] = 'Q';  // and a stale tag behind it
         f = std::string("ID3\x04\x00\x00\x00\x00\x01\x05", 10) + std::string(133, 'T') + f;
       },
       [](const std::string&, const pages&) {
         return reasons{{2, "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)"}};
       },
       "", false, false},
  };
}

TEST(check_reasons, each_kind_of_damage_is_told_and_only_stale_files_are_listed) {
  const std::string dir = make_temp_dir() + "/Music";
  std::filesystem::create_directory(dir);
  std::vector<std::string> stale;
  std::vector<std::string> listed;
  for (const damaged_file& d : library()) {
    const std::string source = encoded(d.source);
    const std::vector<page_span> pages = whole_pages(source);
    std::string file = source;
    d.damage(file, pages);
    write_file(dir + "/" + d.name, file);
    if (d.stale) stale.push_back(d.name);
    if (d.listed) listed.push_back(d.name);

    std::string expected = examining(d.name);
    if (file.compare(0, 3, "ID3") == 0)
      expected +=
          "Die Datei beginnt mit einem ID3-Tag (143 Bytes) vor der ersten Ogg-Seite; brendlum liest sie ab dem "
          "ersten Byte und kann sie so nicht korrigieren.\n";
    const std::size_t tag = file.size() - (file.compare(0, 3, "ID3") == 0 ? source.size() : file.size());
    const std::string walked = file.substr(tag);
    const std::vector<page_span> now = whole_pages(walked);
    for (const auto& [number, reason] : d.reasons(source, pages)) {
      const page_span& p = now[number - 1];
      expected += page_line(static_cast<int>(number), "chksum=" + hex8(stored_crc(walked, p.start)) +
                                                          " falsch, richtig waere " +
                                                          hex8(right_crc(walked, p.start, p.size)) + reason + "\n");
    }
    expected += d.after_pages + closing(d.name, now.size(), d.reasons(source, pages).size());
    const finished looked = run(brendlum_check({d.name}, dir));
    EXPECT_EQ(looked.out, with_line_breaks(expected)) << d.name;
    EXPECT_EQ(looked.status, 1) << d.name;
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
  const std::size_t wrong_pages = occurrences(all.out, " falsch, richtig waere ");
  // Each safe page's line says so, and the summary once more.
  const std::size_t safe_pages = occurrences(all.out, "sicher zu korrigieren") - 1;
  EXPECT_NE(
      all.out.find(with_line_breaks(summary(library().size(), 8, 0, wrong_pages, safe_pages, {.cut = 1, .tagged = 1}))),
      std::string::npos)
      << all.out;

  const finished only = run(brendlum_check({"Music", "--only-stale", "-l", "stale.list"}, dir + "/.."));
  EXPECT_EQ(only.out, all.out);
  EXPECT_EQ(read_file(dir + "/../stale.list"), list_of(stale));

  for (const std::string& name : stale) EXPECT_EQ(run(brendlum({name}, dir)).status, 0);
  for (const std::string& name : stale) EXPECT_EQ(run(brendlum_check({name}, dir)).status, 0) << name;
}

// The same library with a sound file, a text file, a file cut inside a page
// and a name that is missing: -q names exactly the files with a finding, one
// line each, and its summary is the full run's, which counts them all.
TEST(check_reasons, quiet_names_exactly_the_files_with_a_finding) {
  const std::string top = make_temp_dir();
  const std::string dir = top + "/Music";
  std::filesystem::create_directory(dir);
  for (const damaged_file& d : library()) {
    const std::string source = encoded(d.source);
    std::string file = source;
    d.damage(file, whole_pages(source));
    write_file(dir + "/" + d.name, file);
  }
  write_file(dir + "/sound.ogg", encoded("vorbis.ogg"));
  write_file(dir + "/notes.ogg", "Einkaufsliste: Brot, Milch\n");
  const std::string flac = encoded("flac.oga");
  write_file(dir + "/half.oga", flac.substr(0, whole_pages(flac)[3].start + 100));

  const std::vector<std::string> lines = {
      in_music("bit rot.ogg") + ": 1 von 15 Seiten falsch (0 sicher zu korrigieren)",
      in_music("checksum bit.ogg") + ": 1 von 9 Seiten falsch (1 sicher zu korrigieren)",
      in_music("cut.ogg") + ": Stream 000003E9 endet ohne letzte Seite (EOS), vermutlich abgeschnitten",
      in_music("flags.spx") + ": 1 von 8 Seiten falsch (1 sicher zu korrigieren)",
      in_music("half.oga") + ": endet mitten in Seite 4",
      in_music("id3.oga") + ": beginnt mit einem ID3-Tag (143 Bytes); 1 von 7 Seiten falsch (1 sicher zu korrigieren)",
      in_music("notes.ogg") + ": keine Ogg-Datei",
      in_music("renumbered.oga") + ": 5 von 7 Seiten falsch (5 sicher zu korrigieren)",
      in_music("sector zeroed.opus") + ": 1 von 6 Seiten falsch (0 sicher zu korrigieren)",
      in_music("serial changed.opus") + ": 6 von 6 Seiten falsch (6 sicher zu korrigieren)",
      in_music("tag edited.ogg") + ": 1 von 8 Seiten falsch (1 sicher zu korrigieren)",
      "missing.ogg: nicht lesbar (No such file or directory)",
  };
  const std::string sum = summary(13, 8, 1, 17, 15, {.unfinished = 1, .not_ogg = 1, .cut = 1, .tagged = 1});
  std::string quiet;
  for (const std::string& line : lines) quiet += line + "\n";
  for (const char* q : {"-q", "--quiet"}) {
    const finished ran = run(brendlum_check({q, "Music", "missing.ogg"}, top));
    EXPECT_EQ(ran.out, with_line_breaks(quiet + sum)) << q;
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.status, 2);
  }
  // The full report ends with the same summary; the counts add up to the
  // files named above: 8 with wrong pages, 1 unreadable, and one each of the
  // others, three of them (cut.ogg, half.oga, notes.ogg) without a wrong page.
  const finished full = run(brendlum_check({"Music", "missing.ogg"}, top));
  EXPECT_EQ(full.out.substr(full.out.size() - with_line_breaks(sum).size()), with_line_breaks(sum));
  EXPECT_EQ(full.status, 2);

  // A library without findings gives nothing but the summary.
  const finished sound = run(brendlum_check({"-q", "Music/sound.ogg", "Music/sound.ogg"}, top));
  EXPECT_EQ(sound.out, with_line_breaks(summary(2, 0, 0, 0, 0)));
  EXPECT_EQ(sound.status, 0);
}

}  // namespace
