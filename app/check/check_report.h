// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "check_pages.h"
#include "findings.h"

// What brendlum-check says and does about a file after its walk, and about
// the whole run, all from the findings' table (findings.h): the closing
// line, the line of -q, the exit status, the list, and the summary, which
// counts every kind of finding apart, so that a run ending with status 1 or
// 2 always says why.

// The exit status a file's findings make: the highest of theirs, 0 for none.
int status_of(const file_findings& found);
bool any_finding(const file_findings& found);
// Of the wrong pages, those whose reason makes them safe to correct.
std::uint64_t pages_safe(const file_findings& found);

// Whether the file goes on the list: a finding puts it there and none keeps
// it off; with `only_stale`, neither one that is not safe to correct.
bool to_be_listed(const file_findings& found, bool only_stale);
// The first finding that keeps the file off the list, or null; `put_on`
// says whether one puts it there.
const finding_row* kept_off_list(const file_findings& found, bool only_stale, bool* put_on);

// The counts of a run.
struct run_counts {
  std::uint64_t files = 0;  // checked, also those that could not be opened or read
  std::uint64_t files_wrong = 0;
  std::uint64_t pages_wrong = 0;
  std::uint64_t pages_safe = 0;
  std::uint64_t with_finding = 0;                       // files with any finding
  std::array<std::uint64_t, summary_parts> files_in{};  // by the summary's parts; unreadable counts folders too
};

void count_file(run_counts* counts, const walk_result& walk);
// A file that could not be opened, or a folder that could not be read.
void count_unreadable(run_counts* counts, bool folder);

// "NAME: N Seiten geprueft, M falsch"
void print_closing_line(const char* name, const walk_result& walk);

// -q: "NAME: ..." with what was found, for a file with a finding.
void print_quiet_line(const char* name, const walk_result& walk);
// -q: what was found, after `after_first` another part of the line,
// through the line's end; `repaired`: but for the wrong pages, which
// brendlum-repair's own part counts.
void print_quiet_findings(const walk_result& walk, bool after_first, bool repaired);
// The same up to the line's end, for a part after them.
void print_quiet_parts(const walk_result& walk, bool after_first, bool repaired);
// -q: "NAME: nicht lesbar (REASON)", or "Ordner nicht lesbar".
void print_quiet_unreadable(const char* name, bool folder, int error);

// "Zusammen: N Dateien geprueft, ..."
void print_summary(const run_counts& counts);
