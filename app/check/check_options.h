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
// brendlum-repair takes the same, but for --list and --only-stale, and:
//   -n, --dry-run                    says what it would do, and writes nothing
//   --journal=FILE, --journal FILE   the undo journal goes to FILE
//   --undo=JOURNAL, --undo JOURNAL   puts back what JOURNAL records
// A name that begins with "-" is reached with "--" or "./".

enum class check_action {
  check,    // check the named files and folders
  help,     // print the help text
  version,  // print the version
  misused,  // an unknown option, -l without its FILE, or --only-stale without --list
};

enum class misuse {
  none,
  unknown,       // an option the program does not know
  file_missing,  // --list, -l, --journal or --undo without its FILE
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
  // brendlum-repair's.
  bool dry_run = false;
  const char* journal = nullptr;
  const char* undo = nullptr;
  const char* misused_argument = nullptr;  // what was wrong, for check_action::misused
  misuse how_misused = misuse::none;
};

// Reads argv[1] to argv[argc - 1]. The first --help, --version or misused
// option ends the reading with that action; --only-stale without --list is
// found misused at the end.
enum class program_kind { check, repair };
check_options read_check_options(int argc, char* const argv[], program_kind program = program_kind::check);
