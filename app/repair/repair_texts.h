// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"
#include "message.h"

// brendlum-repair's own words, byte for byte, in every language
// (language.h), as brendlum-check's (check_texts.h): German with "ae",
// "oe", "ue" for the umlauts, and English. What it says of each page is the
// walk's (walk_text.h, findings.h).

// Printed for --help, and when nothing is named.
inline constexpr plain_texts repair_usage_text{
    "\nRepariert Ogg-Dateien: schreibt die richtige Pruefsumme, wo der Inhalt nachweislich unversehrt ist,\n"
    "setzt ein nachweislich gekipptes Bit zurueck und laesst jede andere falsche Seite, wie sie ist.\n"
    "Ein Ordner wird ganz repariert: jede Datei darin, deren Name auf .ogg .oga .ogv .ogx\n"
    ".opus oder .spx endet, auch in Unterordnern. Jede Aenderung steht vorher im Undo-Journal.\n"
    "\n   BRENDLUM-REPAIR [-q] [--json] [--dry-run] [--journal=JOURNAL] [--] Datei-oder-Ordner1 [Datei-oder-Ordner2] "
    "...\n"
    "   BRENDLUM-REPAIR --undo JOURNAL\n\n"
    "  -n, --dry-run           sagt, was getan wuerde, und schreibt nichts, auch kein Journal\n"
    "  --journal=JOURNAL       das Undo-Journal in JOURNAL statt im Zustandsordner\n"
    "                          ($XDG_STATE_HOME/brendlum, sonst ~/.local/state/brendlum)\n"
    "  --undo JOURNAL          schreibt die alten Bytes zurueck, wo die Datei noch die neuen hat\n"
    "  -q, --quiet             nur eine Zeile fuer jede Datei mit Aenderung oder falscher Seite\n"
    "  --json                  JSON Lines: ein Objekt fuer jede Datei, dann eines fuer die Summe\n"
    "  -h, --help              zeigt diesen Text\n"
    "  --version               zeigt die Version\n"
    "  --                      beendet die Optionen: ein Name danach darf mit - beginnen\n"
    "Kurze Optionen duerfen zusammen stehen: -qn. Englisch mit LANG=en (oder LC_ALL,\n"
    "LC_MESSAGES).\n\n"
    "Exit-Status: 0 jede Datei jetzt ganz, 1 falsche Seiten gelassen oder Datei nicht aus ganzen\n"
    "Seiten, 2 Datei nicht lesbar oder nicht schreibbar, oder das Journal nicht schreibbar.\n",
    "\nRepairs Ogg files: writes the right checksum where the content is proved whole,\n"
    "sets back a bit proved flipped, and leaves every other wrong page as it is.\n"
    "A folder is repaired whole: every file in it whose name ends in .ogg .oga .ogv .ogx\n"
    ".opus or .spx, in its subfolders too. Every change is in the undo journal first.\n"
    "\n   BRENDLUM-REPAIR [-q] [--json] [--dry-run] [--journal=JOURNAL] [--] file-or-folder1 [file-or-folder2] ...\n"
    "   BRENDLUM-REPAIR --undo JOURNAL\n\n"
    "  -n, --dry-run           says what would be done, and writes nothing, not even a journal\n"
    "  --journal=JOURNAL       the undo journal in JOURNAL in place of the state folder\n"
    "                          ($XDG_STATE_HOME/brendlum, else ~/.local/state/brendlum)\n"
    "  --undo JOURNAL          writes the old bytes back where the file still holds the new ones\n"
    "  -q, --quiet             a line only for each file with a change or a wrong page\n"
    "  --json                  JSON Lines: an object for each file, then one for the summary\n"
    "  -h, --help              shows this text\n"
    "  --version               shows the version\n"
    "  --                      ends the options: a name after it may begin with -\n"
    "Short options may stand together: -qn. German with LANG=de (or LC_ALL,\n"
    "LC_MESSAGES), and in the C locale.\n\n"
    "Exit status: 0 every file now whole, 1 wrong pages left or a file not of whole\n"
    "pages, 2 a file unreadable or unwritable, or the journal unwritable.\n"};

inline constexpr char repair_version_format[] = "brendlum-repair %s\n";
inline constexpr plain_texts repair_short_usage_text{
    "Aufruf: brendlum-repair [-q] [--json] [--dry-run] [--journal=JOURNAL] [--] Datei-oder-Ordner ...  (mehr mit "
    "--help)\n",
    "Usage: brendlum-repair [-q] [--json] [--dry-run] [--journal=JOURNAL] [--] file-or-folder ...  (more with "
    "--help)\n"};

// A file's closing line: its name, the pages checked, the wrong ones, and of
// those the ones given their checksum, set back and left; with --dry-run
// those that would be.
inline constexpr texts repair_closing_line{
    "nuuuuu",
    "{1}: {2} {2|Seite|Seiten} geprueft, {3} falsch: {4} neu gestempelt, {5} Bit zurueckgesetzt, {6} gelassen\n",
    "{1}: {2} {2|page|pages} checked, {3} wrong: {4} re-stamped, {5} bit set back, {6} left\n"};
inline constexpr texts dry_run_closing_line{
    "nuuuuu",
    "{1}: {2} {2|Seite|Seiten} geprueft, {3} falsch: {4} wuerden neu gestempelt, {5} Bit zurueckgesetzt, {6} "
    "gelassen (--dry-run)\n",
    "{1}: {2} {2|page|pages} checked, {3} wrong: {4} would be re-stamped, {5} bit set back, {6} left "
    "(--dry-run)\n"};
// -q: a file with something changed or left; the look's other findings
// follow it (findings.h).
inline constexpr texts quiet_repaired{"uuu", "{1} neu gestempelt, {2} Bit zurueckgesetzt, {3} gelassen",
                                      "{1} re-stamped, {2} bit set back, {3} left"};
// -q: the last part of the line of a file changed, when a signal ends the
// run before the rest of the file is walked.
inline constexpr texts quiet_cut{"", "durch Signal beendet, Rest der Datei nicht untersucht",
                                 "ended by a signal, the rest of the file not examined"};
// A file that has something to change, and cannot be opened to write it.
inline constexpr texts cannot_open_to_write{"ns", "Kann \"{1}\" nicht zum Schreiben oeffnen ({2})! Nichts geaendert.\n",
                                            "Cannot open \"{1}\" to write it ({2})! Nothing changed.\n"};

// The closing lines of a run over more than one file, after the look's
// summary (check_texts.h): the files repaired whole, in part, and left; the
// pages given their checksum, set back and left.
inline constexpr texts repair_summary{
    "uuuuuu",
    "\nRepariert: {1} {1|Datei|Dateien} ganz, {2} teilweise, {3} gelassen; Seiten: {4} neu gestempelt, {5} Bit "
    "zurueckgesetzt, {6} gelassen\n",
    "\nRepaired: {1} {1|file|files} whole, {2} in part, {3} left; pages: {4} re-stamped, {5} bit set back, {6} "
    "left\n"};
// The journal of the run, when it wrote one; on every run that changed a
// file.
inline constexpr texts journal_named{"n", "Undo-Journal: {1} (rueckgaengig mit brendlum-repair --undo)\n",
                                     "Undo journal: {1} (undo with brendlum-repair --undo)\n"};

// On standard error: the journal cannot be made or written, with its name
// and the system's reason. The run stops before the batch it was for.
inline constexpr texts journal_failed{
    "ns",
    "Kann das Undo-Journal \"{1}\" nicht schreiben ({2})! Reparatur abgebrochen, nichts ohne Journal geaendert.\n",
    "Cannot write the undo journal \"{1}\" ({2})! Repair stopped, nothing changed without a journal.\n"};
inline constexpr texts no_journal_folder{
    "s", "Kein Ordner fuer das Undo-Journal ({1})! Reparatur abgebrochen; --journal=JOURNAL nennt einen.\n",
    "No folder for the undo journal ({1})! Repair stopped; --journal=JOURNAL names one.\n"};

// --undo: a file put back, where it still held the new bytes; one that was
// changed since, which keeps what it has now; one that is no longer the
// file repaired; and a journal that cannot be read.
inline constexpr texts undo_done{"nu", "{1}: {2} {2|Stelle|Stellen} zurueckgeschrieben\n",
                                 "{1}: {2} {2|place|places} written back\n"};
inline constexpr texts undo_kept{
    "nu", "{1}: seit der Reparatur geaendert, behaelt an {2} {2|Stelle|Stellen}, was es jetzt hat\n",
    "{1}: changed since the repair, keeps what it has now at {2} {2|place|places}\n"};
inline constexpr texts undo_other_file{
    "n", "{1}: nicht mehr die reparierte Datei (ersetzt oder in der Groesse geaendert), nichts zurueckgeschrieben\n",
    "{1}: no longer the file repaired (replaced, or its size changed), nothing written back\n"};
inline constexpr texts undo_failed{"nu", "{1}: Zurueckschreiben fehlgeschlagen, {2} {2|Stelle|Stellen} nicht zurueck\n",
                                   "{1}: writing back failed, {2} {2|place|places} not back\n"};
inline constexpr texts undo_unreadable{"n", "Kann das Undo-Journal \"{1}\" nicht lesen!\n",
                                       "Cannot read the undo journal \"{1}\"!\n"};

// printf formats on standard error for a misused option; the argument is it.
inline constexpr plain_texts repair_unknown_option_format{"brendlum-repair: unbekannte Option \"%s\"\n",
                                                          "brendlum-repair: unknown option \"%s\"\n"};
inline constexpr plain_texts repair_option_without_file_format{"brendlum-repair: Option \"%s\" ohne Dateinamen\n",
                                                               "brendlum-repair: option \"%s\" without a file name\n"};
