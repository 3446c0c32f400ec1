// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"
#include "message.h"
#include "walk_end.h"

// The walk's words, byte for byte, each line one message (message.h) in
// every language (language.h); brendlum says the German ones alone. A
// look's lines of what it finds are the rows of findings.h.

// A page of brendlum's walk: its number, the checksum it carries, and the
// one it should carry and has been given, or writing which failed.
inline constexpr texts page_right{"ux", "... Page {1}: chksum={2} OK\n", "... Page {1}: chksum={2} OK\n"};
inline constexpr texts page_corrected{"uxx", "... Page {1}: chksum={2} corrected to {3}\n",
                                      "... Page {1}: chksum={2} corrected to {3}\n"};
inline constexpr texts page_failed{"uxx", "... Page {1}: chksum={2} falsch, Korrektur auf {3} fehlgeschlagen!\n",
                                   "... Page {1}: chksum={2} wrong, correcting it to {3} failed!\n"};
// Before what ends the walk inside or at the start of page {1}.
inline constexpr texts page_begun{"u", "... Page {1}: ", "... Page {1}: "};

// Before the line of a file's first correction, on a network or FUSE file
// system.
inline constexpr texts remote_text{
    "",
    "Achtung: Datei auf einem Netzwerk- oder FUSE-Dateisystem! Aenderungen von anderen Rechnern oder am "
    "Dateisystem vorbei werden nicht bemerkt.\n",
    "Warning: the file is on a network or FUSE file system! Changes made on other machines or beneath the file "
    "system are not noticed.\n"};

// A repair's line for each wrong page, after the look's line that says why
// it is wrong (repair_plan.h): what was written, or would be with
// --dry-run, or why nothing is. {1} the page's number; a checksum written:
// {2} the checksum; a bit set back: {2} its byte in the file, {3} the bit;
// a tag's text kept: {3} its byte in the file, {4} that byte before the bit
// flipped, in hex.
struct repair_lines {
  texts done;
  texts dry_run;
};
inline constexpr repair_lines restamp_lines{
    {"ux", "... Page {1}: Pruefsumme {2} geschrieben\n", "... Page {1}: checksum {2} written\n"},
    {"ux", "... Page {1}: Pruefsumme {2} wuerde geschrieben (--dry-run)\n",
     "... Page {1}: checksum {2} would be written (--dry-run)\n"}};
inline constexpr repair_lines set_back_lines{
    {"uuu", "... Page {1}: Bit {3} von Byte {2} zurueckgesetzt, die Seite ist wieder wie vorher\n",
     "... Page {1}: bit {3} of byte {2} set back, the page is as it was before\n"},
    {"uuu", "... Page {1}: Bit {3} von Byte {2} wuerde zurueckgesetzt (--dry-run)\n",
     "... Page {1}: bit {3} of byte {2} would be set back (--dry-run)\n"}};
inline constexpr repair_lines text_kept_lines{
    {"uxuh", "... Page {1}: Pruefsumme {2} geschrieben, Text behalten (Byte {3} war vorher {4} hex)\n",
     "... Page {1}: checksum {2} written, text kept (byte {3} was {4} hex before)\n"},
    {"uxuh",
     "... Page {1}: Pruefsumme {2} wuerde geschrieben, Text behalten (Byte {3} war vorher {4} hex) (--dry-run)\n",
     "... Page {1}: checksum {2} would be written, text kept (byte {3} was {4} hex before) (--dry-run)\n"}};
// A write the system refused, or that the walk did not make because the
// file changed or its journal could not be written.
inline constexpr texts write_failed{"u", "... Page {1}: nicht geschrieben, Datei unveraendert\n",
                                    "... Page {1}: not written, file unchanged\n"};
// A page left, by why (left_because, from not_proved on).
inline constexpr texts left_lines[] = {
    {"u", "... Page {1}: gelassen, Ursache nicht bewiesen\n", "... Page {1}: left, cause not proved\n"},
    {"u", "... Page {1}: gelassen, Seite groesser als 11450 Bytes und das Bit vom Codec nicht bestaetigt\n",
     "... Page {1}: left, page larger than 11450 bytes and the bit not confirmed by the codec\n"},
    {"u", "... Page {1}: gelassen, die Erklaerung ist spaeter in der Datei widerlegt\n",
     "... Page {1}: left, the explanation is disproved later in the file\n"},
    {"u", "... Page {1}: gelassen, Seite nicht ganz\n", "... Page {1}: left, page not whole\n"},
    {"u", "... Page {1}: gelassen, Stream-Header eines unbekannten Codecs, nicht geprueft\n",
     "... Page {1}: left, stream headers of an unknown codec, not checked\n"},
};

// What ends a walk, after page_begun when the page where it ends has begun,
// else alone. Empty at the end of the file.
constexpr plain_texts ending_texts(walk_end end) {
  switch (end) {
    case walk_end::end_of_file:
      return {"", ""};
    case walk_end::not_a_page:
      return {
          "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
          "ltiger Ogg-Container!\n",
          "cannot identify the header!\nError! The file is no valid Ogg container!\n"};
    case walk_end::partial_page:
      return {"Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n",
              "page incomplete, the file ends early! Not corrected.\n"};
    case walk_end::read_error:
      return {"Lesefehler! Rest der Datei nicht untersucht.\n", "Read error! The rest of the file is not examined.\n"};
    case walk_end::in_use:
      return {"Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n",
              "The file is in use by another program! The rest of the file is not examined.\n"};
    case walk_end::no_journal:
      return {
          "Undo-Journal nicht geschrieben! Nichts davon in die Datei geschrieben, Rest der Datei nicht "
          "untersucht.\n",
          "Undo journal not written! None of it written to the file, the rest of the file is not examined.\n"};
  }
  return {"", ""};
}
constexpr message ending_message(walk_end end, language l) { return {in_language(ending_texts(end), l), ""}; }
