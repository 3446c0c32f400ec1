// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "check_pages.h"

// What brendlum-check says of a file after its walk, and of the whole run:
// the closing line, the line of -q, and the summary, which counts every kind
// of finding apart, so that a run ending with status 1 or 2 always says why.

// What a look found in one file.
struct file_findings {
  bool wrong;       // a page is wrong
  bool unfinished;  // it ends inside a page, or holds something other than pages after some
  bool not_ogg;     // no page at all: empty, shorter than five bytes, or no page at its start
  bool cut;         // a stream stops without its last page
  bool tagged;      // an ID3 tag stands before the first page
  bool unreadable;  // a read failed
};

file_findings findings_of(const walk_result& walk);
bool any_finding(const file_findings& found);

// The counts of a run.
struct run_counts {
  std::uint64_t files = 0;  // checked, also those that could not be opened or read
  std::uint64_t files_wrong = 0;
  std::uint64_t unreadable = 0;  // files and folders
  std::uint64_t pages_wrong = 0;
  std::uint64_t pages_safe = 0;
  std::uint64_t unfinished = 0;
  std::uint64_t not_ogg = 0;
  std::uint64_t cut = 0;
  std::uint64_t tagged = 0;
  std::uint64_t with_finding = 0;  // files with any finding
};

void count_file(run_counts* counts, const walk_result& walk);
// A file that could not be opened, or a folder that could not be read.
void count_unreadable(run_counts* counts, bool folder);

// "NAME: N Seiten geprueft, M falsch"
void print_closing_line(const char* name, const walk_result& walk);

// -q: "NAME: ..." with what was found, for a file with a finding.
void print_quiet_line(const char* name, const walk_result& walk);
// -q: "NAME: nicht lesbar (REASON)", or "Ordner nicht lesbar".
void print_quiet_unreadable(const char* name, bool folder, int error);

// "Zusammen: N Dateien geprueft, ..."
void print_summary(const run_counts& counts);
