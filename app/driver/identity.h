// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "command_argument.h"

// Which file a name, a stream or a descriptor leads to. The program asks to
// keep its report out of the files it walks, and to tell when a name no
// longer leads to the file it walked. On Linux a file is its device and
// inode (identity_posix.cc); on Windows its volume and its index on it
// (identity_windows.cc).

struct file_identity {
  bool known;
  std::uint64_t device;
  std::uint64_t inode;
};

// The file behind a stream, and the one a name leads to now. Unknown on
// Windows, where a file open for its walk can be neither written by others
// nor renamed, so no other file can take its name meanwhile.
file_identity identity_of(std::FILE* file);
file_identity identity_of(const char* name);

// False when either is unknown.
bool same_file(const file_identity& a, const file_identity& b);

// The identities below are known on Windows too. There a named file may be
// open as standard output (`>>f.ogg` in cmd): brendlum-check shares it, and
// brendlum cannot open it while cmd holds it, but the report must be kept
// out of it all the same.

// The file behind `file`.
file_identity identity_of_open(std::FILE* file);

// The regular file behind descriptor `fd` (standard output, say); unknown
// for anything else: a pipe, a terminal, a device or the console is not a
// file the walk could destroy.
file_identity identity_of_output(int fd);

// The file, pipe or socket behind descriptor `fd` (standard output, say), as
// the list to mend is compared with it; unknown for a terminal or another
// device, and on Windows for all but a file.
file_identity identity_of_channel(int fd);

// The file that `argument` of the command line leads to. On Windows it is
// opened for reading to be known.
file_identity identity_of_argument(const command_argument& argument);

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
