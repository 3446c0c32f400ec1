// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>

#include "findings.h"
#include "language.h"
#include "walk_end.h"

// The mending walk, brendlum's: walks the Ogg pages of `file` from its first
// byte, one after the other, prints a line for each to `out`, and mends each
// wrong checksum. brendlum-check's look is the same walk that never writes:
// walk_pages() with walk_mode::look, below.
//
// A page whose stored checksum is wrong gets the right one written over its
// four checksum bytes; nothing else in the file is ever written. The walk
// ends at the end of the file, at the first page start without "OggS", at a
// page the file holds only in part, at a failed read, or when another
// program changes the file (file_guard.h). `file` must be open for reading
// and writing in binary mode (on Windows so that nobody else may write it);
// the caller closes it. Returns true when a correction was written, so that
// the caller knows to check that closing the file succeeds.
bool check_pages(std::FILE* file, std::FILE* out = stdout);

// Readies the program for check_pages, once, before it opens a file: a
// SIGBUS that another process sends changes nothing from then on.
void ready_to_mend();

// What the walk does with the pages it finds.
enum class walk_mode {
  mend,  // check_pages: a line for every page, and every wrong checksum mended
  look,  // a line only for each wrong page, with the checksum it should carry
         // and why it is wrong, as far as the checksum tells (wrong_page.h):
         // "... Page N: chksum=XXXXXXXX falsch, richtig waere YYYYYYYY; ...",
         // and a line for each other finding that has one (findings.h); it
         // passes over an ID3 tag before the first page.
         // The file is never written nor taken (file_guard.h), so it may be
         // open for reading only.
};

struct walk_result {
  std::uint64_t pages_checked;  // whole pages whose checksum was compared
  std::uint64_t pages_wrong;    // of those, the ones whose checksum was wrong
  walk_end end;
  bool wrote;                // a correction was written
  std::uint64_t bytes_read;  // from the file
  // What a look found (findings.h): each wrong page by its reason and as a
  // wrong page, and all else; a mending walk finds nothing.
  file_findings found;
};

// How the walk says what it finds: the language of its lines, or, for a
// look, a JSON object for each finding (finding_json.h), each after a comma
// but the first, in place of the lines: the members of a file's
// "findings" array, which the caller opens and closes.
struct walk_words {
  language lang = language::german;
  bool json = false;
};

// The walk of check_pages, in either mode, on the same pages and with the
// same page numbers and endings. A look with no `out` prints nothing.
walk_result walk_pages(std::FILE* file, std::FILE* out, walk_mode mode, walk_words words = {});
