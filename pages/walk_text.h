// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check_pages.h"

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
// brendlum-check's line of a wrong page.
inline constexpr char should_be_between[] = " falsch, richtig waere ";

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

// "%u"
inline char* put_number(char* at, std::uint32_t number) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// "%8.8X"
inline char* put_hex8(char* at, std::uint32_t value) {
  for (int shift = 28; shift >= 0; shift -= 4) *at++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  return at;
}

inline char* put_page_number(char* at, std::uint32_t number) {
  return put(put_number(put(at, page_before_number), number), page_after_number);
}
