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
  }
  return {"", ""};
}
constexpr message ending_message(walk_end end, language l) { return {in_language(ending_texts(end), l), ""}; }
