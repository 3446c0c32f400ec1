// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "language.h"
#include "message.h"

// Everything a look can find in a file, in one list: why a wrong page is
// wrong, what else stands in the file, and how a walk ends early. Each kind
// has one row in finding_table below, which gives all that is said and done
// about it: its line in the report, its form in -q, its part of the summary,
// the exit status it makes, and whether it keeps a file off the list. The
// report, -q, the summary, the status and the list all read the table.
//
// A new finding is: its detector, a value here, a row below, a line in
// docs/messages.md, and a test.

enum class finding : unsigned char {
  // Why a wrong page is wrong, the first that holds (wrong_page.h).
  checksum_bit,       // the checksum carried differs from the right one in one bit
  checksum_zero,      // every page so far carries 0: a writer that never made the checksum
  checksum_zlib,      // every page so far carries zlib's CRC-32 in place of Ogg's
  checksum_initial,   // every page so far carries the checksum from a register of all ones
  checksum_inverted,  // every page so far carries the checksum inverted
  sequence_number,    // the page sequence number alone changed
  header_flags,       // the header-type flags alone changed, in their defined bits
  serial_number,      // the serial number alone changed, as on another wrong page of the stream
  stream_headers,     // none of these, on a page of stream headers alone (granule position 0)
  bit_flipped,        // one bit of the page flipped
  header_text_bit,    // on a page of stream headers, one bit other in a comment's text: a tag, flipped or edited
  header_bit,         // on a page of stream headers, one bit flipped elsewhere: a header damaged
  header_damaged,     // on a page of stream headers, none of these, and a header there does not parse
  unexplained,        // audio or video, changed in a way the checksum does not tell
  // Beyond the checksums.
  id3_before,         // an ID3v2 tag before the first page, which the look passes over
  wrong_page,         // a wrong page, whatever its reason
  serial_disproved,   // pages called serial changed, and a page of the stream right or with another old serial
  variant_disproved,  // pages called of a wrong checksum variant, and a page that is not
  headers_disproved,  // pages of a header called whole, and the header, ended, does not parse
  // How a walk ends before the end of the file, or a file without a page.
  no_page,       // empty, or shorter than five bytes
  not_ogg,       // no page at its start
  not_a_page,    // something other than a page after some pages
  partial_page,  // the file ends inside a page
  read_error,    // a read failed
  // Where a look walks on as a player does.
  hole,         // bytes where no page begins, the walk going on at the next whole page
  page_cut,     // a page inside which a whole page with a right checksum begins
  ape_after,    // an APEv2 tag after the last page
  id3v1_after,  // an ID3v1 tag after the last page
  // After the pages.
  stream_cut,       // a stream stops without its last page, inside a packet, in a file that ends after whole pages
  stream_unmarked,  // a note: a stream stops without its last page, after a whole packet
  pages_lost,       // a stream's page sequence numbers jump forward: pages are missing
};
inline constexpr std::size_t finding_kinds = static_cast<std::size_t>(finding::pages_lost) + 1;

// Where a finding stands: the number of the page (from 1, in the walk's
// count), its offset in the file, and the value the -q line names of the
// first (a tag's size, a stream's serial number).
struct finding_place {
  std::uint32_t page;
  std::uint64_t offset;
  std::uint64_t value;
};

// What a look found in one file: how often each kind, and where the first.
struct file_findings {
  std::array<std::uint64_t, finding_kinds> count{};
  std::array<finding_place, finding_kinds> first{};
};

inline void note_finding(file_findings* found, finding kind, const finding_place& place) {
  const auto k = static_cast<std::size_t>(kind);
  if (found->count[k]++ == 0) found->first[k] = place;
}
inline std::uint64_t count_of(const file_findings& found, finding kind) {
  return found.count[static_cast<std::size_t>(kind)];
}

// What a finding does to a file's place on the list (--list).
enum class on_list : unsigned char {
  no_effect,
  puts_on,          // a file with it is listed, unless another finding keeps it off
  keeps_off,        // never listed: mending its checksums cannot help it
  keeps_off_stale,  // not listed with --only-stale: not proved nor guessed safe to correct
};

// The parts of the summary that count files, in the order they are said.
enum class summary_part : unsigned char {
  none,
  unreadable,  // counted in the summary's head ("K nicht lesbar")
  unfinished,
  not_ogg,
  cut,
  tagged,
  lost,
  holes,
  tag_after,
  unmarked,
};
inline constexpr std::size_t summary_parts = static_cast<std::size_t>(summary_part::unmarked) + 1;

struct finding_row {
  finding kind;
  // Its stable name in English, for the JSON report: its "kind", or a wrong
  // page's reason's.
  const char* name;
  // The line in the report in each language, where the walk finds it; none
  // (no_texts) for a wrong page as such, whose reason's line it is, and for
  // an ending, whose line is the walk's own (walk_text.h). The values of a
  // reason's line: the page's number, the checksum it carries, the right
  // one, and the reason's own values.
  texts report;
  // Its values in the JSON report, as members after its kind and place
  // (finding_json.h): a message with the values and forms of `report`.
  message json;
  // -q's form, or none: {1} how often in the file, {2} the pages checked,
  // {3} the wrong pages safe to correct, {4} the first's value, {5} the
  // first's page.
  texts quiet;
  summary_part summary;
  int status;  // the exit status it makes
  on_list list;

  // A row: its kind and name; the forms of its report's values, its report
  // in German and in English, and its JSON members with those values; the
  // rest as above.
  constexpr finding_row(finding k, const char* kind_name, const char* forms, const char* german, const char* english,
                        const char* json_members, const texts& quiet_texts, summary_part part, int made_status,
                        on_list on)
      : kind(k),
        name(kind_name),
        report(forms, german, english),
        json(json_members, forms),
        quiet(quiet_texts),
        summary(part),
        status(made_status),
        list(on) {}
};

inline constexpr message no_message{nullptr, ""};

// In the order -q names them.
inline constexpr finding_row finding_table[] = {
    {finding::checksum_bit, "checksum_bit", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; nur die Pruefsumme selbst verfaelscht, Inhalt unversehrt: "
     "sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; only the checksum itself changed, content whole: safe to "
     "correct\n",
     "", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::checksum_zero, "checksum_zero", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; jede Seite bis hier mit Pruefsumme 0 (nie berechnet), "
     "Inhalt unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; every page up to here with checksum 0 (never computed), "
     "content whole: safe to correct\n",
     "", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::checksum_zlib, "checksum_zlib", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; jede Seite bis hier mit der Pruefsumme von zlib statt der "
     "von Ogg, Inhalt unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; every page up to here with zlib's checksum in place of Ogg's, "
     "content whole: safe to correct\n",
     "", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::checksum_initial, "checksum_initial", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; jede Seite bis hier mit Startwert FFFFFFFF berechnet, "
     "Inhalt unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; every page up to here computed from initial value FFFFFFFF, "
     "content whole: safe to correct\n",
     "", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::checksum_inverted, "checksum_inverted", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; jede Seite bis hier mit End-XOR FFFFFFFF berechnet, Inhalt "
     "unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; every page up to here computed with final XOR FFFFFFFF, "
     "content whole: safe to correct\n",
     "", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::sequence_number, "sequence_number", "uxxu",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; nur die Seitennummer geaendert (war {4}), Inhalt "
     "unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; only the page sequence number changed (was {4}), content "
     "whole: safe to correct\n",
     ",\"old_sequence\":{4}", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::header_flags, "header_flags", "uxxh",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; nur die Kopf-Flags geaendert (waren {4}), Inhalt "
     "unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; only the header type flags changed (were {4}), content "
     "whole: safe to correct\n",
     ",\"old_flags\":\"{4}\"", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::serial_number, "serial_number", "uxxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; nur die Seriennummer geaendert (war {4}), Inhalt "
     "unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; only the serial number changed (was {4}), content whole: "
     "safe to correct\n",
     ",\"old_serial\":\"{4}\"", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::stream_headers, "stream_headers", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; nur Stream-Header (typisch nach Tag-Editor, sicher zu "
     "korrigieren)\n",
     "... Page {1}: chksum={2} wrong, should be {3}; stream headers only (typical after a tag editor, safe to "
     "correct)\n",
     "", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::bit_flipped, "bit_flipped", "uxxuu",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; ein Bit gekippt (Byte {4} der Datei, Bit {5}): "
     "beschaedigt, vorher Kopie anlegen\n",
     "... Page {1}: chksum={2} wrong, should be {3}; one bit flipped (byte {4} of the file, bit {5}): damaged, "
     "keep a copy first\n",
     ",\"byte\":{4},\"bit\":{5}", no_texts, summary_part::none, 1, on_list::keeps_off_stale},
    {finding::header_text_bit, "header_text_bit", "uxxuu",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; ein Bit anders im Text eines Kommentars (Byte {4} der "
     "Datei, Bit {5}): ein Tag, gekippt oder selbst geaendert, der Ton unversehrt: sicher zu korrigieren\n",
     "... Page {1}: chksum={2} wrong, should be {3}; one bit other in the text of a comment (byte {4} of the file, "
     "bit {5}): a tag, flipped or edited, the sound whole: safe to correct\n",
     ",\"byte\":{4},\"bit\":{5}", no_texts, summary_part::none, 1, on_list::no_effect},
    {finding::header_bit, "header_bit", "uxxuutt",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; ein Bit gekippt im {6}, Feld {7} (Byte {4} der Datei, "
     "Bit {5}): beschaedigt, vorher Kopie anlegen\n",
     "... Page {1}: chksum={2} wrong, should be {3}; one bit flipped in the {6}, field {7} (byte {4} of the file, "
     "bit {5}): damaged, keep a copy first\n",
     ",\"byte\":{4},\"bit\":{5},\"header\":\"{6}\",\"field\":\"{7}\"", no_texts, summary_part::none, 1,
     on_list::keeps_off_stale},
    {finding::header_damaged, "header_damaged", "uxxuutt",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; Stream-Header beschaedigt: {6} nicht lesbar, Feld {7}: "
     "vorher Kopie anlegen\n",
     "... Page {1}: chksum={2} wrong, should be {3}; stream headers damaged: {6} unreadable, field {7}: keep a "
     "copy first\n",
     ",\"header\":\"{6}\",\"field\":\"{7}\"", no_texts, summary_part::none, 1, on_list::keeps_off_stale},
    {finding::unexplained, "unexplained", "uxx",
     "... Page {1}: chksum={2} falsch, richtig waere {3}; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie "
     "anlegen)\n",
     "... Page {1}: chksum={2} wrong, should be {3}; audio or video data (maybe damaged: keep a copy first)\n", "",
     no_texts, summary_part::none, 1, on_list::keeps_off_stale},
    {finding::id3_before,
     "id3v2_before",
     "u",
     "Die Datei beginnt mit einem ID3-Tag ({1} Bytes) vor der ersten Ogg-Seite; brendlum liest sie ab dem ersten "
     "Byte und kann sie so nicht korrigieren.\n",
     "The file begins with an ID3 tag ({1} bytes) before the first Ogg page; brendlum reads it from its first "
     "byte and cannot correct it so.\n",
     ",\"bytes\":{1}",
     {"uuuu", "beginnt mit einem ID3-Tag ({4} Bytes)", "begins with an ID3 tag ({4} bytes)"},
     summary_part::tagged,
     1,
     on_list::keeps_off},
    {finding::wrong_page,
     "wrong_page",
     "",
     nullptr,
     nullptr,
     "",
     {"uuu", "{1} von {2} {2|Seite|Seiten} falsch ({3} sicher zu korrigieren)",
      "{1} of {2} {2|page|pages} wrong ({3} safe to correct)"},
     summary_part::none,
     1,
     on_list::puts_on},
    {finding::serial_disproved,
     "serial_disproved",
     "xu",
     "Stream {1}: Seite {2} passt nicht zu einer geaenderten Seriennummer: die Seiten davor, so erklaert, sind "
     "vielleicht beschaedigt\n",
     "Stream {1}: page {2} does not fit a changed serial number: the pages before it, so explained, may be "
     "damaged\n",
     ",\"serial\":\"{1}\"",
     {"uuux", "geaenderte Seriennummer von Stream {4} nicht bewiesen",
      "changed serial number of stream {4} not proved"},
     summary_part::none,
     1,
     on_list::keeps_off_stale},
    {finding::variant_disproved,
     "variant_disproved",
     "u",
     "Seite {1} traegt keine so falsch berechnete Pruefsumme: die Seiten davor, so erklaert, sind vielleicht "
     "beschaedigt\n",
     "Page {1} carries no such wrongly computed checksum: the pages before it, so explained, may be damaged\n",
     "",
     {"", "falsch berechnete Pruefsummen nicht bewiesen", "wrongly computed checksums not proved"},
     summary_part::none,
     1,
     on_list::keeps_off_stale},
    {finding::headers_disproved,
     "headers_disproved",
     "xtt",
     "Stream {1}: {2} nicht lesbar, Feld {3}: die Seiten davor, als Stream-Header sicher erklaert, sind "
     "beschaedigt\n",
     "Stream {1}: {2} unreadable, field {3}: the pages before it, explained as stream headers and safe, are "
     "damaged\n",
     ",\"serial\":\"{1}\",\"header\":\"{2}\",\"field\":\"{3}\"",
     {"uuux", "Stream-Header von Stream {4} nicht lesbar", "stream headers of stream {4} unreadable"},
     summary_part::none,
     1,
     on_list::keeps_off_stale},
    {finding::no_page,
     "no_page",
     "",
     "Keine Seite: die Datei ist leer oder kuerzer als 5 Bytes.\n",
     "No page: the file is empty or shorter than 5 bytes.\n",
     "",
     {"", "keine Ogg-Datei (leer oder kuerzer als 5 Bytes)", "no Ogg file (empty or shorter than 5 bytes)"},
     summary_part::not_ogg,
     1,
     on_list::no_effect},
    {finding::not_ogg,
     "not_ogg",
     "",
     "Keine Seite: die Datei beginnt nicht mit einer Ogg-Seite.\n",
     "No page: the file does not begin with an Ogg page.\n",
     "",
     {"", "keine Ogg-Datei", "no Ogg file"},
     summary_part::not_ogg,
     1,
     on_list::no_effect},
    {finding::not_a_page,
     "not_a_page",
     "",
     nullptr,
     nullptr,
     "",
     {"uu", "nach Seite {2} keine Ogg-Seite mehr", "no Ogg page after page {2}"},
     summary_part::unfinished,
     1,
     on_list::keeps_off_stale},
    {finding::partial_page,
     "partial_page",
     "",
     nullptr,
     nullptr,
     "",
     {"uuuuu", "endet mitten in Seite {5}", "ends inside page {5}"},
     summary_part::unfinished,
     1,
     on_list::keeps_off_stale},
    {finding::read_error,
     "read_error",
     "",
     nullptr,
     nullptr,
     "",
     {"uu", "Lesefehler nach Seite {2}", "read error after page {2}"},
     summary_part::unreadable,
     2,
     on_list::keeps_off_stale},
    {finding::hole,
     "hole",
     "uu",
     "Ab Byte {1}: {2} Bytes ohne Ogg-Seite uebersprungen, weiter mit der naechsten ganzen Seite\n",
     "From byte {1}: {2} bytes without an Ogg page skipped, going on at the next whole page\n",
     ",\"bytes\":{2}",
     {"uuuu", "{1|Luecke|{1} Luecken} ohne Ogg-Seite, zuerst ab Byte {4}",
      "{1|a gap|{1} gaps} without an Ogg page, the first from byte {4}"},
     summary_part::holes,
     1,
     on_list::keeps_off},
    {finding::page_cut,
     "page_cut",
     "uu",
     "... Page {1}: abgeschnitten, bei Byte {2} beginnt in ihr eine ganze Seite: weiter dort\n",
     "... Page {1}: cut, a whole page begins inside it at byte {2}: going on there\n",
     ",\"whole_page_at\":{2}",
     {"uuuuu", "Seite {5} abgeschnitten, eine ganze Seite beginnt darin",
      "page {5} cut, a whole page begins inside it"},
     summary_part::holes,
     1,
     on_list::keeps_off},
    {finding::ape_after,
     "apev2_after",
     "u",
     "Die Datei endet mit einem APEv2-Tag ({1} Bytes) nach der letzten Ogg-Seite; Player uebergehen ihn.\n",
     "The file ends with an APEv2 tag ({1} bytes) after the last Ogg page; players pass over it.\n",
     ",\"bytes\":{1}",
     {"uuuu", "endet mit einem APEv2-Tag ({4} Bytes)", "ends with an APEv2 tag ({4} bytes)"},
     summary_part::tag_after,
     1,
     on_list::no_effect},
    {finding::id3v1_after,
     "id3v1_after",
     "",
     "Die Datei endet mit einem ID3v1-Tag (128 Bytes) nach der letzten Ogg-Seite; Player uebergehen ihn.\n",
     "The file ends with an ID3v1 tag (128 bytes) after the last Ogg page; players pass over it.\n",
     ",\"bytes\":128",
     {"", "endet mit einem ID3v1-Tag (128 Bytes)", "ends with an ID3v1 tag (128 bytes)"},
     summary_part::tag_after,
     1,
     on_list::no_effect},
    {finding::stream_cut,
     "stream_not_ended",
     "x",
     "Stream {1} endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n",
     "Stream {1} ends without its last page (EOS): the file is most likely cut\n",
     ",\"serial\":\"{1}\"",
     {"uuux", "{1|Stream {4} endet|{1} Streams enden} ohne letzte Seite (EOS), vermutlich abgeschnitten",
      "{1|stream {4} ends|{1} streams end} without a last page (EOS), most likely cut"},
     summary_part::cut,
     1,
     on_list::keeps_off},
    {finding::stream_unmarked, "stream_end_unmarked", "x",
     "Hinweis: Stream {1} endet ohne letzte Seite (EOS), aber nach einem ganzen Paket: vermutlich vollstaendig, "
     "nur das Ende nicht markiert\n",
     "Note: stream {1} ends without its last page (EOS), but after a whole packet: most likely complete, only its "
     "end not marked\n",
     ",\"serial\":\"{1}\"", no_texts, summary_part::unmarked, 0, on_list::no_effect},
    {finding::pages_lost,
     "pages_missing",
     "xuuu",
     "Stream {1}: {2|Seite {3} fehlt|Seiten {3} bis {4} fehlen}\n",
     "Stream {1}: {2|page {3} is missing|pages {3} to {4} are missing}\n",
     ",\"serial\":\"{1}\",\"first_sequence\":{3},\"last_sequence\":{4}",
     {"uuux", "{1|Seiten fehlen in Stream {4}|Seiten fehlen an {1} Stellen, zuerst in Stream {4}}",
      "{1|pages missing in stream {4}|pages missing in {1} places, the first in stream {4}}"},
     summary_part::lost,
     1,
     on_list::keeps_off},
};
static_assert(std::size(finding_table) == finding_kinds, "a row for every finding");

constexpr const finding_row& row_of(finding kind) { return finding_table[static_cast<std::size_t>(kind)]; }

// The first kinds, up to unexplained, are the reasons of a wrong page.
constexpr bool is_reason(finding kind) { return kind <= finding::unexplained; }

// The reasons of a wrong page that say its content is whole, or most likely
// so (stream headers): it is safe to correct.
constexpr bool safe_to_correct(finding reason) { return row_of(reason).list == on_list::no_effect; }

// The summary's words for each of its parts after the head, in order, and
// each part's name in the JSON report.
struct summary_row {
  texts words;
  const char* name;
};
inline constexpr summary_row summary_words[summary_parts] = {
    {no_texts, nullptr},
    {no_texts, "unreadable"},
    {{"u", "; {1} unvollstaendig oder mit fremden Daten", "; {1} incomplete or with foreign data"}, "unfinished"},
    {{"u", "; {1} ohne Ogg-Seite", "; {1} without an Ogg page"}, "not_ogg"},
    {{"u", "; {1} abgeschnitten (Stream ohne letzte Seite)", "; {1} cut (a stream without its last page)"},
     "stream_not_ended"},
    {{"u", "; {1} mit ID3-Tag vor der ersten Seite", "; {1} with an ID3 tag before the first page"}, "id3v2_before"},
    {{"u", "; {1} mit fehlenden Seiten", "; {1} with missing pages"}, "pages_missing"},
    {{"u", "; {1} mit Luecken oder abgeschnittenen Seiten mitten in der Datei",
      "; {1} with gaps or cut pages inside the file"},
     "holes"},
    {{"u", "; {1} mit Tag nach der letzten Seite (APEv2, ID3v1)",
      "; {1} with a tag after the last page (APEv2, ID3v1)"},
     "tag_after"},
    {{"u", "; Hinweis: {1} mit Stream ohne markiertes Ende", "; note: {1} with a stream whose end is not marked"},
     "stream_end_unmarked"},
};

namespace finding_checks {
constexpr bool table_in_order() {
  for (std::size_t i = 0; i < std::size(finding_table); ++i) {
    const finding_row& row = finding_table[i];
    if (static_cast<std::size_t>(row.kind) != i) return false;
    if (!same_in_every_language(row.report) || !same_in_every_language(row.quiet)) return false;
    if (row.report[language::german].text != nullptr && !bounded(row.report[language::german])) return false;
    if (row.quiet[language::german].text != nullptr && !bounded(row.quiet[language::german])) return false;
    if (!row.json.well_formed || !bounded(row.json)) return false;
  }
  for (const summary_row& part : summary_words)
    if (!same_in_every_language(part.words)) return false;
  return true;
}
static_assert(table_in_order(),
              "rows in the order of the kinds, each message well formed and bounded, in every language");
}  // namespace finding_checks

// The most a report line of the findings from `from` to `to` can take; to
// the last, without `to`.
constexpr std::size_t longest_report(finding from, std::size_t to = finding_kinds - 1) {
  std::size_t most = 0;
  for (auto k = static_cast<std::size_t>(from); k <= to; ++k)
    if (finding_table[k].report.in[0].text != nullptr) most = std::max(most, longest(finding_table[k].report));
  return most;
}
constexpr std::size_t longest_report(finding from, finding to) {
  return longest_report(from, static_cast<std::size_t>(to));
}
