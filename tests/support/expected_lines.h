// SPDX-License-Identifier: MIT
#pragma once

#include <string>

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
