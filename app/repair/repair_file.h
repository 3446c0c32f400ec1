// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>

#include "check_pages.h"
#include "file_ptr.h"
#include "journal.h"

// brendlum-repair's work on one file, which the run shares with
// brendlum-check's (check_run.cc): one walk (walk_mode::repair) that holds
// its plans, writes and lines to the file's end (repair_hold.h); then what
// the whole file takes back is left, the writes are recorded in the
// journal, which reaches the disk before they are made, and the lines
// printed, each page's repair line after the look's. The file is opened
// again to be written only where a write is planned, and not with
// --dry-run.
//
// Where the walk held too much, the file is walked twice: a look first, with
// no line, that records in the journal every write the plan would make
// (journal.h); where it finds nothing, that is all. Else a walk that
// writes as it goes, with what the first took back left.

struct repair_setup {
  bool dry_run = false;
  undo_journal journal;
  repair_hold hold;  // what the walk holds of a file to its end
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
