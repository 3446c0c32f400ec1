// SPDX-License-Identifier: MIT
#pragma once

#include "message.h"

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

// A file's closing line: its name, the pages checked and the wrong ones.
inline constexpr message closing_line{"{1}: {2} {2|Seite|Seiten} geprueft, {3} falsch\n", "nuu"};

// A folder that cannot be read.
inline constexpr message folder_unreadable{"Kann Ordner \"{1}\" nicht lesen!\n", "n"};

// On standard error, run as root: a symbolic link in a folder that another
// user owns or may write is not followed (folder_walk.h); its name.
inline constexpr message link_not_followed{
    "Symbolischer Link \"{1}\" nicht verfolgt: der Ordner gehoert nicht root oder andere duerfen darin "
    "schreiben.\n",
    "n"};

// The closing line of a run over more than one file: the files checked
// (also those that could not be read), those with a wrong page, the files
// and folders that could not be read, and the wrong pages; then, when there
// are any, how many of them are safe to correct; then the parts of
// findings.h's summary_words that are not 0; then line_end.
inline constexpr message summary_head{
    "\nZusammen: {1} {1|Datei|Dateien} geprueft, {2} mit falschen Seiten, {3} nicht lesbar, {4} {4|falsche "
    "Seite|falsche Seiten} insgesamt",
    "uuuu"};
inline constexpr message summary_safe{", davon {1} sicher zu korrigieren", "u"};
inline constexpr message line_end{"\n", ""};

// The progress line on a terminal (progress.h): the files done, those with
// a finding, those with wrong pages, and megabytes a second to a tenth.
inline constexpr message progress_line{
    "{1} {1|Datei|Dateien} geprueft, {2} mit Befund, {3} mit falschen Seiten, {4}.{5} MB/s", "uuuuu"};

// -q: a file with a finding gets one line, its name and then what was
// found (the rows of findings.h), each finding after the one before it
// with quiet_between, and line_end.
inline constexpr message quiet_name{"{1}: ", "n"};
inline constexpr message quiet_between{"; ", ""};
// A file or folder that cannot be opened or read, with the system's reason.
inline constexpr message quiet_unreadable{"{1}: nicht lesbar ({2})\n", "ns"};
inline constexpr message quiet_folder_unreadable{"{1}: Ordner nicht lesbar ({2})\n", "ns"};

// printf formats on standard error about the list (--list); the first
// argument is its name, the second the system's reason.
inline constexpr char cannot_write_list_format[] = "Kann Liste \"%s\" nicht schreiben (%s)!\n";
inline constexpr char list_is_named_format[] =
    "Die Liste \"%s\" ist eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
inline constexpr char list_is_ogg_file_format[] =
    "Die Liste \"%s\" ist eine Ogg-Datei und wird nicht ueberschrieben! Pruefung abgebrochen.\n";
inline constexpr char list_is_no_list_format[] =
    "Die Liste \"%s\" ist keine Liste von brendlum-check und wird nicht ueberschrieben! Pruefung abgebrochen.\n";
inline constexpr char list_is_report_format[] =
    "Die Liste \"%s\" ist die Ausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n";
inline constexpr char list_is_error_output_format[] =
    "Die Liste \"%s\" ist die Fehlerausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n";
// On standard error: a name too long for a list that is a pipe, with the
// list's name, the most bytes a name may have, and the name.
inline constexpr message list_name_too_long{
    "Name zu lang fuer die Liste \"{1}\" (eine Pipe nimmt hoechstens {2} Bytes), nicht aufgenommen: {3}\n", "nun"};

// printf format, on standard error; the argument is the system's reason.
inline constexpr char check_report_lost_format[] = "Fehler beim Schreiben der Ausgabe (%s)! Pruefung abgebrochen.\n";
// On standard error, when standard output is one of the named files.
inline constexpr char check_report_in_file_text[] =
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
