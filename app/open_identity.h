// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <vector>

#include "file_identity.h"

// Which file an open stream, a name, or standard output or error leads to,
// known on Windows too. There a named file may be open as standard output
// (`>>f.ogg` in cmd): brendlum-check shares it, and brendlum cannot open it
// while cmd holds it, but the report must be kept out of it all the same.

// The file behind `file`.
file_identity identity_of_open(std::FILE* file);

// The regular file behind descriptor `fd`; unknown for anything else (a
// pipe, a terminal, a device, the console).
file_identity identity_of_output(int fd);

// The file that argument `index` of the command line, whose narrow form is
// `name`, leads to. On Windows it is opened for reading to be known.
file_identity identity_of_argument(int index, const char* name);

// Standard output and error, where they are files a name could lead to.
struct output_files {
  file_identity output;
  file_identity error;
};
output_files identify_outputs();

// A report written into a named file would destroy it, so nothing is
// written to standard output or error that is the same file as a named one
// (mute_report). The program calls this for every named file before it
// prints anything, and again for each file once it is open for its walk, in
// case its name led elsewhere before.
void keep_report_out_of_named(const output_files& outputs, int argc, char* argv[]);
// The same for the arguments at `indices` alone, when others are options.
void keep_report_out_of_arguments(const output_files& outputs, const std::vector<int>& indices, char* argv[]);
void keep_report_out_of(const output_files& outputs, std::FILE* file);
