// SPDX-License-Identifier: MIT
#pragma once

// brendlum's own words, byte for byte; those both programs say are in
// driver_texts.h. Its messages are German and are written as single bytes
// of ISO 8859-1 (0xF6 is "ö"), whatever the console.

#include "driver_texts.h"

inline constexpr char banner_text[] =
    "brendlum.exe\n"
    "von den brendlum-Entwicklern (maintainers@users.noreply.c-seed-43e50b91.example)\n";

// The usage text as the program has always printed it, its "dir" (for
// "der") and colloquial "klappts" included: scripts and users know it by
// these words, so they stay.
inline constexpr char usage_text[] =
    "\nUntersucht und korrigiert die Pruefsummen dir Seiten(pages) einer Ogg-Datei.\n"
    "Um mehrere Dateien zu verarbeiten die Dateinamen hintereinander angeben.\n"
    "\n   BRENDLUM Dateiname1 [Dateiname2] [Dateiname3] ...\n\n"
    "Ausser den Pruefsummen muessen die Dateien gueltig sein, sonst klappts nicht.\n";

// printf formats; the argument is the system's reason.
inline constexpr char not_saved_format[] =
    "Fehler beim Schliessen (%s)! Korrekturen dieser Datei vielleicht nicht gespeichert.\n";
// On standard error.
inline constexpr char report_lost_format[] =
    "Fehler beim Schreiben der Ausgabe (%s)! Die Dateien werden trotzdem untersucht und korrigiert.\n";
// On standard error, when standard output is one of the named files.
inline constexpr char report_in_file_text[] =
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Die Dateien werden trotzdem "
    "untersucht und korrigiert.\n";
// After the walk of a file that was replaced by another under its name.
inline constexpr char replaced_text[] =
    "Datei wurde waehrend der Untersuchung ersetzt! Die Korrekturen oben gingen an die alte Datei.\n";
