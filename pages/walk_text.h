// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "walk_end.h"

// The walk's words, byte for byte, and the pieces its lines are made of.
// Each put_ function writes at `at` and returns where the next piece goes.

// "... Page N: " begins the line of page N.
inline constexpr char page_before_number[] = "... Page ";
inline constexpr char page_after_number[] = ": ";
inline constexpr char stored_before[] = "chksum=";
inline constexpr char right_after[] = " OK\n";
inline constexpr char corrected_between[] = " corrected to ";
inline constexpr char failed_between[] = " falsch, Korrektur auf ";
inline constexpr char failed_after[] = " fehlgeschlagen!\n";
// brendlum-check's line of a wrong page, and after it why the page is
// wrong (wrong_page.h), the first that holds:
inline constexpr char should_be_between[] = " falsch, richtig waere ";
// the checksum alone differs in one bit;
inline constexpr char checksum_bit_hint[] =
    "; nur die Pruefsumme selbst verfaelscht, Inhalt unversehrt: sicher zu korrigieren";
// a header field alone changed: these, its old value ("%u", "%2.2X",
// "%8.8X"), then unharmed_after;
inline constexpr char sequence_hint_before[] = "; nur die Seitennummer geaendert (war ";
inline constexpr char flags_hint_before[] = "; nur die Kopf-Flags geaendert (waren ";
inline constexpr char serial_hint_before[] = "; nur die Seriennummer geaendert (war ";
inline constexpr char unharmed_after[] = "), Inhalt unversehrt: sicher zu korrigieren";
// a page whose granule position is 0 holds nothing but the headers of its
// stream, where a tag editor writes;
inline constexpr char header_page_hint[] = "; nur Stream-Header (typisch nach Tag-Editor, sicher zu korrigieren)";
// one bit flipped: its byte's offset in the file ("%llu") and the bit (0 the
// lowest) between these;
inline constexpr char bit_hint_before[] = "; ein Bit gekippt (Byte ";
inline constexpr char bit_hint_between[] = " der Datei, Bit ";
inline constexpr char bit_hint_after[] = "): beschaedigt, vorher Kopie anlegen";
// else audio or video, where a wrong checksum may well be damage.
inline constexpr char data_page_hint[] = "; Audio-/Videodaten (vielleicht beschaedigt: vorher Kopie anlegen)";

// A stream that stops without its last page, in a file that ends after
// whole pages: its serial number ("%8.8X") between these.
inline constexpr char stream_cut_before[] = "Stream ";
inline constexpr char stream_cut_after[] = " endet ohne letzte Seite (EOS): Datei vermutlich abgeschnitten\n";

// An ID3 tag before the first page: its size in bytes between these.
inline constexpr char tag_before[] = "Die Datei beginnt mit einem ID3-Tag (";
inline constexpr char tag_after[] =
    " Bytes) vor der ersten Ogg-Seite; brendlum liest sie ab dem ersten Byte und kann sie so nicht korrigieren.\n";

// Before the line of a file's first correction, on a network or FUSE file
// system.
inline constexpr char remote_text[] =
    "Achtung: Datei auf einem Netzwerk- oder FUSE-Dateisystem! Aenderungen von anderen Rechnern oder am "
    "Dateisystem vorbei werden nicht bemerkt.\n";

// What ends a walk, after the number of the page where it ends (or alone,
// when it ends before a page begins). Empty at the end of the file.
constexpr const char* ending_text(walk_end end) {
  switch (end) {
    case walk_end::end_of_file:
      return "";
    case walk_end::not_a_page:
      return "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
             "ltiger Ogg-Container!\n";
    case walk_end::partial_page:
      return "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";
    case walk_end::read_error:
      return "Lesefehler! Rest der Datei nicht untersucht.\n";
    case walk_end::in_use:
      return "Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n";
  }
  return "";
}

inline char* put(char* at, const char* text) { return std::copy_n(text, std::strlen(text), at); }

// "%u", "%llu"
inline char* put_number(char* at, std::uint64_t number) {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// "%8.8X", and "%2.2X" of `digits` 2
inline char* put_hex8(char* at, std::uint32_t value, int digits = 8) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *at++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  return at;
}

inline char* put_page_number(char* at, std::uint32_t number) {
  return put(put_number(put(at, page_before_number), number), page_after_number);
}
