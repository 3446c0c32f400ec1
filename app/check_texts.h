// SPDX-License-Identifier: MIT
#pragma once

// brendlum-check's own words, byte for byte, in the German of brendlum's
// messages (texts.h), with "ae", "ue" for the umlauts.

inline constexpr char check_usage_text[] =
    "\nUntersucht die Pruefsummen der Seiten (pages) von Ogg-Dateien, ohne etwas zu schreiben.\n"
    "Um mehrere Dateien zu untersuchen die Dateinamen hintereinander angeben.\n"
    "\n   BRENDLUM-CHECK Dateiname1 [Dateiname2] [Dateiname3] ...\n\n"
    "Exit-Status: 0 alles richtig, 1 Seite falsch oder Datei nicht aus ganzen Seiten,\n"
    "2 Datei nicht lesbar. Korrigieren kann die Pruefsummen brendlum.\n";

// A file's closing line: its name, then these around the two counts.
inline constexpr char pages_checked_before[] = ": ";
inline constexpr char one_page_checked[] = " Seite geprueft, ";
inline constexpr char pages_checked[] = " Seiten geprueft, ";
inline constexpr char pages_wrong_after[] = " falsch\n";

// printf format, on standard error; the argument is the system's reason.
inline constexpr char check_report_lost_format[] = "Fehler beim Schreiben der Ausgabe (%s)! Pruefung abgebrochen.\n";
// On standard error, when standard output is one of the named files.
inline constexpr char check_report_in_file_text[] =
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
