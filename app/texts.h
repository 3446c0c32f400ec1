// SPDX-License-Identifier: MIT
#pragma once

// The program's own words, byte for byte. Its messages are German and are
// written as single bytes of ISO 8859-1 (0xF6 is "ö"), whatever the console.

inline constexpr char banner_text[] =
    "brendlum.exe\n"
    "von den brendlum-Entwicklern (maintainers@users.noreply.c-seed-43e50b91.example)\n";

inline constexpr char usage_text[] =
    "\nUntersucht und korrigiert die Pruefsummen dir Seiten(pages) einer Ogg-Datei.\n"
    "Um mehrere Dateien zu verarbeiten die Dateinamen hintereinander angeben.\n"
    "\n   BRENDLUM Dateiname1 [Dateiname2] [Dateiname3] ...\n\n"
    "Ausser den Pruefsummen muessen die Dateien gueltig sein, sonst klappts nicht.\n";

// printf formats; the file name is always an argument, never a format.
inline constexpr char cannot_open_format[] =
    "Kann \"%s\" nicht \xF6"
    "ffnen!";
inline constexpr char examining_format[] = "\nUntersuche Datei %s ...\n";
