// SPDX-License-Identifier: MIT
#pragma once

// brendlum-check: each named file walked as brendlum walks it, read only and
// never written, with a line for each wrong page and a closing line for each
// file; the usage text when no file is named. Returns the exit status:
//   0  every named file was read to its end, and every page is right;
//   1  a page is wrong, or a file ends inside a page, holds something other
//      than pages, or has no page at all;
//   2  a file or folder cannot be opened or read; or the report or the
//      list cannot be written, or memory ran short (then the run ends at
//      once). 2 wins over 1.
int check_run(int argc, char* argv[]);

// brendlum-repair: the same run over the same files, each repaired as far
// as the look proves it safe (repair_file.h), every change in the undo
// journal first; or --undo. Returns the exit status:
//   0  every file is now whole;
//   1  a wrong page was left, or a file ends inside a page, holds something
//      other than pages, or has no page at all;
//   2  a file or folder cannot be read, a file to repair cannot be
//      written, or the journal cannot be; as brendlum-check's 2 besides.
int repair_run(int argc, char* argv[]);
