// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>

#include "check_pages.h"
#include "file_ptr.h"
#include "journal.h"

// brendlum-repair's work on one file, which the run shares with
// brendlum-check's (check_run.cc): a look over the whole file first, with
// no line, that records in the journal every write the plan would make
// (journal.h); where it finds nothing, that is all. Else the repair's walk
// (walk_mode::repair), which prints the look's lines and those of the
// repair, with what the whole file's look takes back left. The file is
// opened again to be written only where the first walk planned a write,
// and not with --dry-run.

struct repair_setup {
  bool dry_run = false;
  undo_journal journal;
};

// What brendlum-repair counts over a run, beside the look's counts.
struct repair_counts {
  std::uint64_t files_whole = 0;    // repaired whole: something changed, no wrong page left
  std::uint64_t files_in_part = 0;  // something changed, a wrong page left
  std::uint64_t files_left = 0;     // nothing changed, a wrong page left
  std::uint64_t restamped = 0;
  std::uint64_t set_back = 0;
  std::uint64_t left = 0;
};

struct repaired_file {
  walk_result walk;
  bool cannot_write = false;  // it had something to change and could not be opened to write
  int error = 0;              // then the system's reason
};

// Walks the open `file`, found as `name`, with the lines to `out` (none
// when null) in `words`, and may replace it with the same file open to be
// written.
repaired_file repair_file(repair_setup* setup, file_ptr* file, const char* name, std::FILE* out, walk_words words);

// What the file's findings and repair make of the exit status: as the look's
// findings, but for its wrong pages, which count only when left.
int repair_status_of(const walk_result& walk);
