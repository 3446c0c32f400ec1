// SPDX-License-Identifier: MIT
#pragma once

#include "message.h"
#include "walk_end.h"

// The walk's words, byte for byte, each line one message (message.h). A
// look's lines of what it finds are the rows of findings.h.

// A page of brendlum's walk: its number, the checksum it carries, and the
// one it should carry and has been given, or writing which failed.
inline constexpr message page_right{"... Page {1}: chksum={2} OK\n", "ux"};
inline constexpr message page_corrected{"... Page {1}: chksum={2} corrected to {3}\n", "uxx"};
inline constexpr message page_failed{"... Page {1}: chksum={2} falsch, Korrektur auf {3} fehlgeschlagen!\n", "uxx"};
// Before what ends the walk inside or at the start of page {1}.
inline constexpr message page_begun{"... Page {1}: ", "u"};

// Before the line of a file's first correction, on a network or FUSE file
// system.
inline constexpr message remote_text{
    "Achtung: Datei auf einem Netzwerk- oder FUSE-Dateisystem! Aenderungen von anderen Rechnern oder am "
    "Dateisystem vorbei werden nicht bemerkt.\n",
    ""};

// What ends a walk, after page_begun when the page where it ends has begun,
// else alone. Empty at the end of the file.
constexpr const char* ending_text(walk_end end) {
  switch (end) {
    case walk_end::end_of_file:
      return "";
    case walk_end::not_a_page:
      return "kann Header nicht identifizieren!\nFehler! Datei kein g\xFC"
             "ltiger Ogg-Container!\n";
    case walk_end::partial_page:
      return "Seite unvollstaendig, Datei endet vorzeitig! Nicht korrigiert.\n";
    case walk_end::read_error:
      return "Lesefehler! Rest der Datei nicht untersucht.\n";
    case walk_end::in_use:
      return "Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n";
  }
  return "";
}
constexpr message ending_message(walk_end end) { return {ending_text(end), ""}; }
