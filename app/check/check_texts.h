// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"
#include "message.h"

// brendlum-check's own words, byte for byte, in every language
// (language.h): German in the German of brendlum's messages (texts.h), with
// "ae", "oe", "ue" for the umlauts, and English.

// Printed for --help, and when nothing is named.
inline constexpr plain_texts check_usage_text{
    "\nUntersucht die Pruefsummen der Seiten (pages) von Ogg-Dateien, ohne etwas zu schreiben.\n"
    "Ein Ordner wird ganz untersucht: jede Datei darin, deren Name auf .ogg .oga .ogv .ogx\n"
    ".opus oder .spx endet, auch in Unterordnern.\n"
    "\n   BRENDLUM-CHECK [-q] [--json] [--list=LISTE [--only-stale]] [--] Datei-oder-Ordner1 "
    "[Datei-oder-Ordner2] ...\n\n"
    "  -l LISTE, --list=LISTE  schreibt die Namen der Dateien mit falschen Seiten in LISTE,\n"
    "                          jeden mit einem Null-Byte danach\n"
    "  --only-stale            nur Dateien in die LISTE, deren falsche Seiten alle sicher zu\n"
    "                          korrigieren sind (Inhalt unversehrt oder nur Stream-Header);\n"
    "                          eine Bibliothek dann mit brendlum korrigieren:\n"
    "                            brendlum-check --only-stale --list=stale.list ~/Music\n"
    "                            xargs -0 -r brendlum <stale.list\n"
    "  -q, --quiet             nur eine Zeile fuer jede Datei mit Befund, und die Summe:\n"
    "                          NAME: N von M Seiten falsch (S sicher zu korrigieren)\n"
    "                          NAME: endet mitten in Seite N\n"
    "                          NAME: nach Seite N keine Ogg-Seite mehr\n"
    "                          NAME: keine Ogg-Datei\n"
    "                          NAME: Stream XXXXXXXX endet ohne letzte Seite (EOS), ...\n"
    "                          NAME: beginnt mit einem ID3-Tag (N Bytes)\n"
    "                          NAME: Lesefehler nach Seite N\n"
    "                          NAME: nicht lesbar (GRUND)\n"
    "  --json                  JSON Lines: ein Objekt fuer jede Datei, dann eines fuer die Summe\n"
    "  -h, --help              zeigt diesen Text\n"
    "  --version               zeigt die Version\n"
    "  --                      beendet die Optionen: ein Name danach darf mit - beginnen\n"
    "Kurze Optionen duerfen zusammen stehen: -ql LISTE. Englisch mit LANG=en (oder LC_ALL,\n"
    "LC_MESSAGES).\n\n"
    "Exit-Status: 0 alles richtig, 1 Seite falsch oder Datei nicht aus ganzen Seiten,\n"
    "2 Datei oder Ordner nicht lesbar. Reparieren, was die Untersuchung beweist, kann\n"
    "brendlum-repair.\n",
    "\nChecks the checksums of the pages of Ogg files, and writes nothing to them.\n"
    "A folder is checked whole: every file in it whose name ends in .ogg .oga .ogv .ogx\n"
    ".opus or .spx, in its subfolders too.\n"
    "\n   BRENDLUM-CHECK [-q] [--json] [--list=LIST [--only-stale]] [--] file-or-folder1 "
    "[file-or-folder2] ...\n\n"
    "  -l LIST, --list=LIST    writes the names of the files with wrong pages to LIST,\n"
    "                          each followed by a zero byte\n"
    "  --only-stale            only files in LIST whose wrong pages are all safe to\n"
    "                          correct (content whole, or stream headers only); then\n"
    "                          correct a library with brendlum:\n"
    "                            brendlum-check --only-stale --list=stale.list ~/Music\n"
    "                            xargs -0 -r brendlum <stale.list\n"
    "  -q, --quiet             a line only for each file with a finding, and the summary:\n"
    "                          NAME: N of M pages wrong (S safe to correct)\n"
    "                          NAME: ends inside page N\n"
    "                          NAME: no Ogg page after page N\n"
    "                          NAME: no Ogg file\n"
    "                          NAME: stream XXXXXXXX ends without a last page (EOS), ...\n"
    "                          NAME: begins with an ID3 tag (N bytes)\n"
    "                          NAME: read error after page N\n"
    "                          NAME: unreadable (REASON)\n"
    "  --json                  JSON Lines: an object for each file, then one for the summary\n"
    "  -h, --help              shows this text\n"
    "  --version               shows the version\n"
    "  --                      ends the options: a name after it may begin with -\n"
    "Short options may stand together: -ql LIST. German with LANG=de (or LC_ALL,\n"
    "LC_MESSAGES), and in the C locale.\n\n"
    "Exit status: 0 all right, 1 a page wrong or a file not of whole pages,\n"
    "2 a file or folder unreadable. brendlum-repair repairs what the look proves.\n"};

// printf format for --version; the argument is the version.
inline constexpr char check_version_format[] = "brendlum-check %s\n";

// printf formats on standard error for a misused option; the argument is it.
inline constexpr plain_texts unknown_option_format{"brendlum-check: unbekannte Option \"%s\"\n",
                                                   "brendlum-check: unknown option \"%s\"\n"};
inline constexpr plain_texts option_without_file_format{"brendlum-check: Option \"%s\" ohne Dateinamen\n",
                                                        "brendlum-check: option \"%s\" without a file name\n"};
inline constexpr plain_texts option_without_list_format{"brendlum-check: Option \"%s\" nur zusammen mit --list\n",
                                                        "brendlum-check: option \"%s\" only together with --list\n"};
inline constexpr plain_texts short_usage_text{
    "Aufruf: brendlum-check [-q] [--json] [--list=LISTE [--only-stale]] [--] Datei-oder-Ordner ...  (mehr mit "
    "--help)\n",
    "Usage: brendlum-check [-q] [--json] [--list=LIST [--only-stale]] [--] file-or-folder ...  (more with "
    "--help)\n"};

// A file's closing line: its name, the pages checked and the wrong ones.
inline constexpr texts closing_line{"nuu", "{1}: {2} {2|Seite|Seiten} geprueft, {3} falsch\n",
                                    "{1}: {2} {2|page|pages} checked, {3} wrong\n"};

// A folder that cannot be read.
inline constexpr texts folder_unreadable{"n", "Kann Ordner \"{1}\" nicht lesen!\n", "Cannot read folder \"{1}\"!\n"};

// On standard error, run as root: a symbolic link in a folder that another
// user owns or may write is not followed (folder_walk.h); its name.
inline constexpr texts link_not_followed{
    "n",
    "Symbolischer Link \"{1}\" nicht verfolgt: der Ordner gehoert nicht root oder andere duerfen darin "
    "schreiben.\n",
    "Symbolic link \"{1}\" not followed: root does not own the folder, or others may write in it.\n"};

// The closing line of a run over more than one file: the files checked
// (also those that could not be read), those with a wrong page, the files
// and folders that could not be read, and the wrong pages; then, when there
// are any, how many of them are safe to correct; then the parts of
// findings.h's summary_words that are not 0; then line_end.
inline constexpr texts summary_head{
    "uuuu",
    "\nZusammen: {1} {1|Datei|Dateien} geprueft, {2} mit falschen Seiten, {3} nicht lesbar, {4} {4|falsche "
    "Seite|falsche Seiten} insgesamt",
    "\nIn all: {1} {1|file|files} checked, {2} with wrong pages, {3} unreadable, {4} {4|wrong page|wrong pages} in "
    "all"};
inline constexpr texts summary_safe{"u", ", davon {1} sicher zu korrigieren", ", {1} of them safe to correct"};
inline constexpr message line_end{"\n", ""};

// The progress line on a terminal (progress.h): the files done, those with
// a finding, those with wrong pages, and megabytes a second to a tenth.
inline constexpr texts progress_line{
    "uuuuu", "{1} {1|Datei|Dateien} geprueft, {2} mit Befund, {3} mit falschen Seiten, {4}.{5} MB/s",
    "{1} {1|file|files} checked, {2} with a finding, {3} with wrong pages, {4}.{5} MB/s"};

// -q: a file with a finding gets one line, its name and then what was
// found (the rows of findings.h), each finding after the one before it
// with quiet_between, and line_end.
inline constexpr message quiet_name{"{1}: ", "n"};
inline constexpr message quiet_between{"; ", ""};
// A file or folder that cannot be opened or read, with the system's reason.
inline constexpr texts quiet_unreadable{"ns", "{1}: nicht lesbar ({2})\n", "{1}: unreadable ({2})\n"};
inline constexpr texts quiet_folder_unreadable{"ns", "{1}: Ordner nicht lesbar ({2})\n",
                                               "{1}: folder unreadable ({2})\n"};

// printf formats on standard error about the list (--list); the first
// argument is its name, the second the system's reason.
inline constexpr plain_texts cannot_write_list_format{"Kann Liste \"%s\" nicht schreiben (%s)!\n",
                                                      "Cannot write the list \"%s\" (%s)!\n"};
inline constexpr plain_texts list_is_named_format{
    "Die Liste \"%s\" ist eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n",
    "The list \"%s\" is one of the files named and is not written! Check stopped.\n"};
inline constexpr plain_texts list_is_ogg_file_format{
    "Die Liste \"%s\" ist eine Ogg-Datei und wird nicht ueberschrieben! Pruefung abgebrochen.\n",
    "The list \"%s\" is an Ogg file and is not overwritten! Check stopped.\n"};
inline constexpr plain_texts list_is_no_list_format{
    "Die Liste \"%s\" ist keine Liste von brendlum-check und wird nicht ueberschrieben! Pruefung abgebrochen.\n",
    "The list \"%s\" is no list of brendlum-check's and is not overwritten! Check stopped.\n"};
inline constexpr plain_texts list_is_report_format{
    "Die Liste \"%s\" ist die Ausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n",
    "The list \"%s\" is the program's output and is not written! Check stopped.\n"};
inline constexpr plain_texts list_is_error_output_format{
    "Die Liste \"%s\" ist die Fehlerausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n",
    "The list \"%s\" is the program's error output and is not written! Check stopped.\n"};
// On standard error: a name too long for a list that is a pipe, with the
// list's name, the most bytes a name may have, and the name.
inline constexpr texts list_name_too_long{
    "nun", "Name zu lang fuer die Liste \"{1}\" (eine Pipe nimmt hoechstens {2} Bytes), nicht aufgenommen: {3}\n",
    "Name too long for the list \"{1}\" (a pipe takes {2} bytes at most), left out: {3}\n"};

// printf format, on standard error; the argument is the system's reason.
inline constexpr plain_texts check_report_lost_format{"Fehler beim Schreiben der Ausgabe (%s)! Pruefung abgebrochen.\n",
                                                      "Error writing the output (%s)! Check stopped.\n"};
// On standard error, when standard output is one of the named files.
inline constexpr plain_texts check_report_in_file_text{
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n",
    "The output goes into one of the files named and is not written! Check stopped.\n"};
