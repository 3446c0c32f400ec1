// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ogg_pages.h"

// What the program prints, written out here as the tests expect it, byte for
// byte, rather than taken from the program's own texts.

inline const std::string banner =
    "brendlum.exe\nvon den brendlum-Entwicklern (maintainers@users.noreply.c-seed-43e50b91.example)\n";
inline const std::string not_a_page =
    "kann Header nicht identifizieren!\nFehler! Datei kein g\xFCltiger Ogg-Container!\n";
inline const std::string partial_page = "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";
inline const std::string read_error = "Lesefehler! Rest der Datei nicht untersucht.\n";

inline std::string cannot_open(const std::string& name) {
  return "Kann \"" + name +
         "\" nicht \xF6"
         "ffnen!";
}
inline std::string examining(const std::string& name) { return "\nUntersuche Datei " + name + " ...\n"; }

// The line of page `number` (counted from 1), `rest` following its prefix.
inline std::string page_line(int number, const std::string& rest) {
  return "... Page " + std::to_string(number) + ": " + rest;
}
// `page` found right.
inline std::string ok(int number, const std::string& page) {
  return page_line(number, "chksum=" + hex8(stored_crc(page)) + " OK\n");
}
// `wrong` found wrong and given the checksum of `right`.
inline std::string corrected(int number, const std::string& wrong, const std::string& right) {
  return page_line(number, "chksum=" + hex8(stored_crc(wrong)) + " corrected to " + hex8(stored_crc(right)) + "\n");
}
// `wrong` found wrong, and writing the checksum of `right` failed.
inline std::string failed(int number, const std::string& wrong, const std::string& right) {
  return page_line(number, "chksum=" + hex8(stored_crc(wrong)) + " falsch, Korrektur auf " + hex8(stored_crc(right)) +
                               " fehlgeschlagen!\n");
}

// brendlum-check's words.

// What brendlum-check says a wrong page holds: a page whose granule position
// (bytes 6 to 13) is 0, nothing but stream headers; any other, audio or video.
inline const std::string header_hint = "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)";
inline const std::string data_hint = "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)";
inline const std::string& hint_for(const std::string& page, std::size_t offset = 0) {
  return page.compare(offset + 6, 8, std::string(8, '\0')) == 0 ? header_hint : data_hint;
}

// `wrong` found wrong, and the checksum of `right` named as the one it should
// carry.
inline std::string should_be(int number, const std::string& wrong, const std::string& right) {
  return page_line(number, "chksum=" + hex8(stored_crc(wrong)) + " falsch, richtig waere " + hex8(stored_crc(right)) +
                               hint_for(wrong) + "\n");
}
// Before the closing line of a file with no page: one shorter than five
// bytes, and one that does not begin with a page.
inline const std::string no_page = "Keine Seite: die Datei ist leer oder kuerzer als 5 Bytes.\n";
inline const std::string no_ogg_page = "Keine Seite: die Datei beginnt nicht mit einer Ogg-Seite.\n";

// The closing line of a file.
inline std::string closing(const std::string& name, std::uint64_t checked, std::uint64_t wrong) {
  return name + ": " + std::to_string(checked) + (checked == 1 ? " Seite" : " Seiten") + " geprueft, " +
         std::to_string(wrong) + " falsch\n";
}

// What brendlum-check says after the pages of `file`, when the file ends
// after whole pages (and at most four bytes more): a line for each stream
// whose last page (flag 0x04) it does not hold, in the order they began:
// cut, when the stream's last packet goes on (its latest page's last lacing
// value is 255), else a note that its end is not marked.
inline std::string streams_cut(const std::string& file) {
  const std::vector<page_span> pages = whole_pages(file);
  const std::size_t end = pages.empty() ? 0 : pages.back().start + pages.back().size;
  if (file.size() - end >= 5) return "";
  std::vector<std::pair<std::string, bool>> open;  // serial, last packet open
  for (const page_span& p : pages) {
    std::uint32_t value = 0;  // bytes 14 to 17
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(file[p.start + 14 + i]);
    const std::string serial = hex8(value);
    const auto segments = static_cast<unsigned char>(file[p.start + 26]);
    const bool packet_open = segments > 0 && static_cast<unsigned char>(file[p.start + 26 + segments]) == 255;
    const auto found = std::find_if(open.begin(), open.end(), [&serial](const auto& s) { return s.first == serial; });
    if ((file[p.start + 5] & 0x04) != 0) {
      if (found != open.end()) open.erase(found);
    } else if (found == open.end()) {
      open.emplace_back(serial, packet_open);
    } else {
      found->second = packet_open;
    }
  }
  std::string lines;
  for (const auto& [serial, packet_open] : open)
    lines += packet_open ? "Stream " + serial + " endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n"
                         : "Hinweis: Stream " + serial +
                               " endet ohne letzte Seite (EOS), aber nach einem ganzen Paket: vermutlich vollstaendig, "
                               "nur das Ende nicht markiert\n";
  return lines;
}

// The four bytes of `file` at `at`, least significant first.
inline std::uint32_t le32_at(const std::string& file, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(file[at + i]);
  return value;
}

// What brendlum-check says before page `p` of `file` of the pages missing
// from its stream: those its sequence number jumps over, forward, from the
// number after the stream's page before. `next` holds that number for each
// stream begun and not yet ended (flag 0x04).
inline std::string pages_missing(std::map<std::uint32_t, std::uint32_t>& next, const std::string& file,
                                 const page_span& p) {
  const std::uint32_t serial = le32_at(file, p.start + 14);
  const std::uint32_t sequence = le32_at(file, p.start + 18);
  std::string line;
  if (const auto found = next.find(serial); found != next.end()) {
    const std::uint32_t ahead = sequence - found->second;
    if (ahead != 0 && ahead < 0x80000000U) {
      const std::uint32_t first = found->second;
      line = "Stream " + hex8(serial) + ": " +
             (ahead == 1 ? "Seite " + std::to_string(first) + " fehlt\n"
                         : "Seiten " + std::to_string(first) + " bis " + std::to_string(sequence - 1) + " fehlen\n");
    }
    if (ahead < 0x80000000U) found->second = sequence + 1;
  } else {
    next[serial] = sequence + 1;
  }
  if ((file[p.start + 5] & 0x04) != 0) next.erase(serial);
  return line;
}

// What brendlum-check prints for the pages of `file`, for which brendlum
// prints `mended`: the same lines but for those of right pages, which it
// leaves out, with "falsch, richtig waere" for "corrected to" and the
// page's hint after the checksum (the pages' checksums here are spoilt in
// more than one bit, which says nothing more), the pages missing before each
// page, and then the streams cut,
// or what a file without a page gets.
// Lines may end in LF or CR LF.
inline std::string as_looked(const std::string& mended, const std::string& file) {
  static const std::string corrected_to = " corrected to ";
  const std::vector<page_span> pages = whole_pages(file);
  std::map<std::uint32_t, std::uint32_t> next;  // pages_missing()
  // The lines' ends as the program's: CR LF where its lines have them.
  const bool crlf = mended.find("\r\n") != std::string::npos;
  std::string looked;
  for (std::size_t from = 0; from < mended.size();) {
    std::size_t end = mended.find('\n', from);
    end = end == std::string::npos ? mended.size() : end + 1;
    std::string line = mended.substr(from, end - from);
    from = end;
    if (line.compare(0, 9, "... Page ") == 0 && line.find(": chksum=") != std::string::npos)
      for (const char c : pages_missing(next, file, pages.at(std::stoul(line.substr(9)) - 1)))
        looked += c == '\n' && crlf ? std::string("\r\n") : std::string(1, c);
    const std::size_t size = line.size();
    if ((size >= 4 && line.compare(size - 4, 4, " OK\n") == 0) ||
        (size >= 5 && line.compare(size - 5, 5, " OK\r\n") == 0))
      continue;
    if (const std::size_t at = line.find(corrected_to); at != std::string::npos) {
      line.replace(at, corrected_to.size(), " falsch, richtig waere ");
      const std::size_t number = std::stoul(line.substr(line.find("Page ") + 5));
      line.insert(at + 23 + 8, hint_for(file, pages.at(number - 1).start));
    }
    looked += line;
  }
  std::string after = streams_cut(file);
  // A file without a whole page: nothing at all, or no page at its start.
  if (mended.find("chksum=") == std::string::npos) {
    if (mended.empty()) after = no_page;
    if (mended.compare(0, 24, "... Page 1: kann Header ") == 0) after = no_ogg_page;
  }
  for (const char c : after) looked += c == '\n' && crlf ? std::string("\r\n") : std::string(1, c);
  return looked;
}

// The lines of a look with what follows each wrong page's checksums cut
// off: the same for any reason it gives. The lines that follow from the
// reasons go too: pages missing (a renumbered page is judged by its old
// number), and a serial or a checksum variant taken back.
inline std::string without_reasons(const std::string& looked) {
  static const std::string right_is = " falsch, richtig waere ";
  static const char* const from_reasons[] = {" fehlt", " fehlen", " passt nicht zu einer geaenderten Seriennummer",
                                             " traegt keine so falsch berechnete Pruefsumme"};
  std::string out;
  for (std::size_t from = 0; from < looked.size();) {
    std::size_t end = looked.find('\n', from);
    end = end == std::string::npos ? looked.size() : end + 1;
    std::string line = looked.substr(from, end - from);
    from = end;
    const bool follows = std::any_of(std::begin(from_reasons), std::end(from_reasons),
                                     [&line](const char* what) { return line.find(what) != std::string::npos; });
    if (follows && line.compare(0, 9, "... Page ") != 0) continue;
    if (const std::size_t at = line.find(right_is); at != std::string::npos && line.compare(0, 9, "... Page ") == 0) {
      line.resize(at + right_is.size() + 8);
      line += '\n';
    }
    out += line;
  }
  return out;
}

// Whether the lines of a look are `reference` (both as without_reasons
// gives them), the lines as_looked makes of the walk that mends: up to where
// the look goes on past what ends that walk (a hole, a page cut by another,
// a tag at the end), after which the reference holds nothing more to
// compare, the look's lines begin as the reference's do.
inline bool looks_as(const std::string& looked, const std::string& reference) {
  static const char* const past[] = {"Ab Byte ", ": abgeschnitten, bei Byte ", "Die Datei endet mit einem APEv2-Tag",
                                     "Die Datei endet mit einem ID3v1-Tag"};
  std::size_t cut = std::string::npos;
  for (const char* marker : past) {
    const std::size_t at = looked.find(marker);
    if (at == std::string::npos) continue;
    const std::size_t line = looked.rfind('\n', at);
    cut = std::min(cut, line == std::string::npos ? 0 : line + 1);
  }
  if (cut == std::string::npos) return looked == reference;
  return reference.compare(0, cut, looked, 0, cut) == 0;
}

// The other findings a summary counts, each said when not 0.
struct other_findings {
  std::uint64_t unfinished = 0;  // files that end inside a page or hold something other than pages
  std::uint64_t not_ogg = 0;     // files without a page
  std::uint64_t cut = 0;         // files in which a stream stops without its last page
  std::uint64_t tagged = 0;      // files with an ID3 tag before the first page
  std::uint64_t lost = 0;        // files with pages missing from a stream
  std::uint64_t holes = 0;       // files with bytes that hold no page, or a page cut by another
  std::uint64_t tag_after = 0;   // files with a tag after the last page
  std::uint64_t unmarked = 0;    // files with a stream whose end is not marked, a note
};

// The closing line of a run over more than one file; of the wrong pages,
// `pages_safe` are safe to correct; `unreadable` counts files and folders.
inline std::string summary(std::uint64_t files, std::uint64_t files_wrong, std::uint64_t unreadable,
                           std::uint64_t pages_wrong, std::uint64_t pages_safe, const other_findings& other = {}) {
  std::string line = "\nZusammen: " + std::to_string(files) + (files == 1 ? " Datei" : " Dateien") + " geprueft, " +
                     std::to_string(files_wrong) + " mit falschen Seiten, " + std::to_string(unreadable) +
                     " nicht lesbar, " + std::to_string(pages_wrong) +
                     (pages_wrong == 1 ? " falsche Seite" : " falsche Seiten") + " insgesamt" +
                     (pages_wrong > 0 ? ", davon " + std::to_string(pages_safe) + " sicher zu korrigieren" : "");
  const auto part = [&line](std::uint64_t count, const char* what) {
    if (count > 0) line += "; " + std::to_string(count) + what;
  };
  part(other.unfinished, " unvollstaendig oder mit fremden Daten");
  part(other.not_ogg, " ohne Ogg-Seite");
  part(other.cut, " abgeschnitten (Stream ohne letzte Seite)");
  part(other.tagged, " mit ID3-Tag vor der ersten Seite");
  part(other.lost, " mit fehlenden Seiten");
  part(other.holes, " mit Luecken oder abgeschnittenen Seiten mitten in der Datei");
  part(other.tag_after, " mit Tag nach der letzten Seite (APEv2, ID3v1)");
  if (other.unmarked > 0) line += "; Hinweis: " + std::to_string(other.unmarked) + " mit Stream ohne markiertes Ende";
  return line + "\n";
}

// How many times `what` occurs in `text`.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}
