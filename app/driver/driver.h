// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <vector>

#include "command_argument.h"
#include "file_ptr.h"
#include "identity.h"

// The skeleton both programs run on. Each starts in surroundings made safe,
// keeps its report out of the files it walks, opens each file and keeps the
// report out of it too, and tells what became of its report; what a walk
// means, and which exit status it gives, is each program's own (run.cc,
// check_run.cc).

// What every run holds.
struct run_state {
  bool output_was_closed = false;  // standard output was closed at start, and is held on the null device
  output_files outputs{};          // standard output and error, where they are files
};

// Makes the surroundings safe before any file is opened: closed standard
// descriptors are held on the null device (so that no named file can take
// their place and the report), the signals of a failed write, and stray
// ones, are ignored, and names go escaped (report.h) to standard output and
// error where each is a terminal. When the descriptors cannot be held it says why on
// standard error and returns false: the program opens no file then.
bool start_run(run_state* run);

// Finds out which files standard output and error are, and keeps the report
// out of those that are named files (`>>f.ogg`): before anything is printed.
// The names are the arguments from 1 on, or those at `indices` where some
// are options.
void keep_report_out_of_names(run_state* run, int argc, char* argv[]);
void keep_report_out_of_names(run_state* run, const std::vector<int>& indices, char* argv[]);

// What became of the report on standard output.
enum class report_fate {
  written,        // every byte so far
  reader_gone,    // the reader went away (EPIPE): nobody is left to tell
  lost,           // writing failed (a full disk, standard output closed at start)
  in_named_file,  // standard output is one of the named files: nothing is written to it
};
// *error gets the system's reason when it is lost.
report_fate fate_of_report(const run_state& run, int* error);

// Says a problem of the run itself on standard error, unless standard error
// is one of the named files.
void tell(const char* text);
// The same with the system's reason for `error` in `format` (one "%s").
void tell_reason(const char* format, int error);

// Opens `argument` of the command line with `open`, and
// keeps the report out of it. Null when it cannot be opened.
file_ptr open_named(const run_state& run, const command_argument& argument,
                    std::FILE* (*open)(const command_argument&));
