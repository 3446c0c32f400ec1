// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

// brendlum-check's command line, in the usual form: options may stand
// anywhere before "--", which ends them; "-" alone is a name, as is every
// argument after "--". Any other argument that begins with "-" is an
// option:
//   --list=FILE, --list FILE, -l FILE, -lFILE   the list of files to mend
//   --only-stale   the list holds only files whose every wrong page is safe
//                  to correct (with --list)
//   -q, --quiet    a line only for each file with a finding, and the summary
//   --json         JSON Lines in place of the report's lines
//   -h, --help, --version
// Short options may run together as getopt takes them: "-ql FILE" is
// "-q -l FILE", "-qlFILE" too.
// A name that begins with "-" is reached with "--" or "./".

enum class check_action {
  check,    // check the named files and folders
  help,     // print the help text
  version,  // print the version
  misused,  // an unknown option, -l without its FILE, or --only-stale without --list
};

enum class misuse {
  none,
  unknown,       // an option brendlum-check does not know
  file_missing,  // --list or -l without its FILE
  list_missing,  // --only-stale without --list
};

struct check_options {
  check_action action = check_action::check;
  std::vector<int> names;  // the arguments that name files and folders, by their index in argv
  // --list: FILE, and the argument that holds it (FILE begins after
  // "--list=" or "-l" in it, or is all of it). Null without --list; the last
  // one given counts.
  const char* list = nullptr;
  int list_index = 0;
  bool only_stale = false;
  bool quiet = false;
  bool json = false;
  const char* misused_argument = nullptr;  // what was wrong, for check_action::misused
  misuse how_misused = misuse::none;
};

// Reads argv[1] to argv[argc - 1]. The first --help, --version or misused
// option ends the reading with that action; --only-stale without --list is
// found misused at the end.
check_options read_check_options(int argc, char* const argv[]);
