// SPDX-License-Identifier: MIT
#pragma once

// brendlum-check's own words, byte for byte, in the German of brendlum's
// messages (texts.h), with "ae", "oe", "ue" for the umlauts.

// Printed for --help, and when nothing is named.
inline constexpr char check_usage_text[] =
    "\nUntersucht die Pruefsummen der Seiten (pages) von Ogg-Dateien, ohne etwas zu schreiben.\n"
    "Ein Ordner wird ganz untersucht: jede Datei darin, deren Name auf .ogg .oga .ogv .ogx\n"
    ".opus oder .spx endet, auch in Unterordnern.\n"
    "\n   BRENDLUM-CHECK [-q] [--list=LISTE [--only-stale]] [--] Datei-oder-Ordner1 [Datei-oder-Ordner2] ...\n\n"
    "  -l LISTE, --list=LISTE  schreibt die Namen der Dateien mit falschen Seiten in LISTE,\n"
    "                          jeden mit einem Null-Byte danach; korrigieren dann mit\n"
    "                          xargs -0 -r brendlum <LISTE\n"
    "  --only-stale            nur Dateien in die LISTE, deren falsche Seiten alle sicher zu\n"
    "                          korrigieren sind (Inhalt unversehrt oder nur Stream-Header)\n"
    "  -q, --quiet             nur eine Zeile fuer jede Datei mit Befund, und die Summe:\n"
    "                          NAME: N von M Seiten falsch (S sicher zu korrigieren)\n"
    "                          NAME: endet mitten in Seite N\n"
    "                          NAME: nach Seite N keine Ogg-Seite mehr\n"
    "                          NAME: keine Ogg-Datei\n"
    "                          NAME: Stream XXXXXXXX endet ohne letzte Seite (EOS), ...\n"
    "                          NAME: beginnt mit einem ID3-Tag (N Bytes)\n"
    "                          NAME: Lesefehler nach Seite N\n"
    "                          NAME: nicht lesbar (GRUND)\n"
    "  --help                  zeigt diesen Text\n"
    "  --version               zeigt die Version\n"
    "  --                      beendet die Optionen: ein Name danach darf mit - beginnen\n\n"
    "Exit-Status: 0 alles richtig, 1 Seite falsch oder Datei nicht aus ganzen Seiten,\n"
    "2 Datei oder Ordner nicht lesbar. Korrigieren kann die Pruefsummen brendlum.\n";

// printf format for --version; the argument is the version.
inline constexpr char check_version_format[] = "brendlum-check %s\n";

// printf formats on standard error for a misused option; the argument is it.
inline constexpr char unknown_option_format[] = "brendlum-check: unbekannte Option \"%s\"\n";
inline constexpr char option_without_file_format[] = "brendlum-check: Option \"%s\" ohne Dateinamen\n";
inline constexpr char option_without_list_format[] = "brendlum-check: Option \"%s\" nur zusammen mit --list\n";
inline constexpr char short_usage_text[] =
    "Aufruf: brendlum-check [-q] [--list=LISTE [--only-stale]] [--] Datei-oder-Ordner ...  (mehr mit --help)\n";

// A file's closing line: its name, then these around the two counts.
inline constexpr char pages_checked_before[] = ": ";
inline constexpr char one_page_checked[] = " Seite geprueft, ";
inline constexpr char pages_checked[] = " Seiten geprueft, ";
inline constexpr char pages_wrong_after[] = " falsch\n";

// Before the closing line of a file in which the walk found no page.
inline constexpr char no_page_text[] = "Keine Seite: die Datei ist leer oder kuerzer als 5 Bytes.\n";
inline constexpr char no_ogg_page_text[] = "Keine Seite: die Datei beginnt nicht mit einer Ogg-Seite.\n";

// A folder's name is printed between these two.
inline constexpr char cannot_read_folder_before[] = "Kann Ordner \"";
inline constexpr char cannot_read_folder_after[] = "\" nicht lesen!\n";

// The closing line of a run over more than one file: these around the
// counts of files checked (also those that could not be read), files with
// a wrong page, files and folders that could not be read, and wrong pages;
// when there are any, safe_pages_before and the count of those safe to
// correct follow; then, each when not 0, the counts of files with another
// finding, before the line break.
inline constexpr char summary_before[] = "\nZusammen: ";
inline constexpr char one_file_checked[] = " Datei geprueft, ";
inline constexpr char files_checked[] = " Dateien geprueft, ";
inline constexpr char files_wrong_after[] = " mit falschen Seiten, ";
inline constexpr char unreadable_after[] = " nicht lesbar, ";
inline constexpr char one_wrong_page_after[] = " falsche Seite insgesamt";
inline constexpr char wrong_pages_after[] = " falsche Seiten insgesamt";
inline constexpr char safe_pages_before[] = ", davon ";
inline constexpr char safe_pages_after[] = " sicher zu korrigieren";
inline constexpr char unfinished_files_after[] = " unvollstaendig oder mit fremden Daten";
inline constexpr char not_ogg_files_after[] = " ohne Ogg-Seite";
inline constexpr char cut_files_after[] = " abgeschnitten (Stream ohne letzte Seite)";
inline constexpr char tagged_files_after[] = " mit ID3-Tag vor der ersten Seite";
inline constexpr char summary_part_before[] = "; ";

// The progress line on a terminal (progress.h): "N Dateien geprueft, F mit
// Befund, W mit falschen Seiten, R MB/s", each number before its words.
inline constexpr char progress_one_file[] = " Datei geprueft, ";
inline constexpr char progress_files[] = " Dateien geprueft, ";
inline constexpr char progress_found_after[] = " mit Befund, ";
inline constexpr char progress_wrong_after[] = " mit falschen Seiten, ";
inline constexpr char progress_speed_after[] = " MB/s";

// -q: a file with a finding gets one line, its name and then what was
// found, each finding after the one before it with "; " between.
inline constexpr char quiet_after_name[] = ": ";
inline constexpr char quiet_between[] = "; ";
// "N von M Seiten falsch (S sicher zu korrigieren)"
inline constexpr char quiet_wrong_of[] = " von ";
inline constexpr char quiet_one_page_wrong[] = " Seite falsch (";
inline constexpr char quiet_pages_wrong[] = " Seiten falsch (";
inline constexpr char quiet_safe_after[] = " sicher zu korrigieren)";
// "endet mitten in Seite N", "nach Seite N keine Ogg-Seite mehr",
// "Lesefehler nach Seite N"
inline constexpr char quiet_ends_in_page[] = "endet mitten in Seite ";
inline constexpr char quiet_no_page_after_before[] = "nach Seite ";
inline constexpr char quiet_no_page_after_after[] = " keine Ogg-Seite mehr";
inline constexpr char quiet_read_error[] = "Lesefehler nach Seite ";
inline constexpr char quiet_not_ogg[] = "keine Ogg-Datei";
inline constexpr char quiet_empty[] = "keine Ogg-Datei (leer oder kuerzer als 5 Bytes)";
// "Stream XXXXXXXX endet ...", "N Streams enden ..."
inline constexpr char quiet_stream_cut_before[] = "Stream ";
inline constexpr char quiet_stream_cut_after[] = " endet ohne letzte Seite (EOS), vermutlich abgeschnitten";
inline constexpr char quiet_streams_cut_after[] = " Streams enden ohne letzte Seite (EOS), vermutlich abgeschnitten";
// "beginnt mit einem ID3-Tag (N Bytes)"
inline constexpr char quiet_tag_before[] = "beginnt mit einem ID3-Tag (";
inline constexpr char quiet_tag_after[] = " Bytes)";
// printf formats of a file or folder that cannot be opened or read; the
// argument is the system's reason.
inline constexpr char quiet_unreadable_format[] = "nicht lesbar (%s)";
inline constexpr char quiet_folder_unreadable_format[] = "Ordner nicht lesbar (%s)";

// printf formats on standard error about the list (--list); the first
// argument is its name, the second the system's reason.
inline constexpr char cannot_write_list_format[] = "Kann Liste \"%s\" nicht schreiben (%s)!\n";
inline constexpr char list_is_named_format[] =
    "Die Liste \"%s\" ist eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
inline constexpr char list_is_ogg_file_format[] =
    "Die Liste \"%s\" ist eine Ogg-Datei und wird nicht ueberschrieben! Pruefung abgebrochen.\n";
inline constexpr char list_is_report_format[] =
    "Die Liste \"%s\" ist die Ausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n";
// printf format on standard error, followed by the name and a line break: a
// name too long for a list that is a pipe; the arguments are the list's
// name and the most bytes a name may have.
inline constexpr char list_name_too_long_format[] =
    "Name zu lang fuer die Liste \"%s\" (eine Pipe nimmt hoechstens %zu Bytes), nicht aufgenommen: ";

// printf format, on standard error; the argument is the system's reason.
inline constexpr char check_report_lost_format[] = "Fehler beim Schreiben der Ausgabe (%s)! Pruefung abgebrochen.\n";
// On standard error, when standard output is one of the named files.
inline constexpr char check_report_in_file_text[] =
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
