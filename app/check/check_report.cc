// SPDX-License-Identifier: MIT
#include "check_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "check_texts.h"
#include "report.h"

namespace {

// Turns the findings of one walked file into an exit status, a decision about the list and the
// report's lines, and adds files up into the totals of a run. Nearly all of it loops over
// finding_table and passes over rows whose count is zero, so a row's fields, not code here, decide
// what a finding does. The counting functions fill a run_counts file by file, and print_summary
// reads it once the run's files are counted.
std::size_t index_of(summary_part part) { return static_cast<std::size_t>(part); }

}  // namespace

int status_of(const file_findings& found) {
  int status = 0;
  for (const finding_row& row : finding_table)
    if (count_of(found, row.kind) > 0) status = std::max(status, row.status);
  return status;
}

// Rests on the status, not on the counts: a row with status 0 would not make a file count as
// having a finding.
bool any_finding(const file_findings& found) { return status_of(found) > 0; }

std::uint64_t pages_safe(const file_findings& found) {
  std::uint64_t safe = 0;
  for (const finding_row& row : finding_table)
    if (is_reason(row.kind) && safe_to_correct(row.kind)) safe += count_of(found, row.kind);
  return safe;
}

// The table's order decides which row is returned when several keep the file off. That return ends
// the loop early, so `put_on` is complete only when the result is null.
const finding_row* kept_off_list(const file_findings& found, bool only_stale, bool* put_on) {
  *put_on = false;
  for (const finding_row& row : finding_table) {
    if (count_of(found, row.kind) == 0) continue;
    switch (row.list) {
      case on_list::no_effect:
        break;
      case on_list::puts_on:
        *put_on = true;
        break;
      case on_list::keeps_off:
        return &row;
      case on_list::keeps_off_stale:
        // Without `only_stale` such a row has no say, and the loop goes on.
        if (only_stale) return &row;
        break;
    }
  }
  return nullptr;
}

bool to_be_listed(const file_findings& found, bool only_stale) {
  bool put_on = false;
  return kept_off_list(found, only_stale, &put_on) == nullptr && put_on;
}

void count_file(run_counts* counts, const walk_result& walk) {
  const file_findings& found = walk.found;
  ++counts->files;
  counts->pages_wrong += walk.pages_wrong;
  counts->pages_safe += pages_safe(found);
  counts->files_wrong += walk.pages_wrong > 0 ? 1 : 0;
  counts->with_finding += any_finding(found) ? 1 : 0;
  // A file counts once in each part, whichever of its findings put it there.
  std::array<bool, summary_parts> in{};
  // Two findings in one part add 1 to it; findings in two parts add 1 to each, so the parts can
  // sum to more than the files.
  for (const finding_row& row : finding_table)
    if (count_of(found, row.kind) > 0) in[index_of(row.summary)] = true;
  for (std::size_t part = 0; part < summary_parts; ++part) counts->files_in[part] += in[part] ? 1 : 0;
}

void count_unreadable(run_counts* counts, bool folder) {
  ++counts->files_in[index_of(summary_part::unreadable)];
  // A folder is no file: it raises the unreadable part but not `files`.
  if (!folder) {
    ++counts->files;
    ++counts->with_finding;
  }
}

void print_closing_line(const char* name, const walk_result& walk) {
  print_message(stdout, closing_line, {name, walk.pages_checked, walk.pages_wrong});
}

void print_quiet_line(const char* name, const walk_result& walk) {
  print_message(stdout, quiet_name, {name});
  print_quiet_findings(walk, false, false);
}

void print_quiet_findings(const walk_result& walk, bool after_first, bool repaired) {
  print_quiet_parts(walk, after_first, repaired);
  print_message(stdout, line_end, {});
}

void print_quiet_parts(const walk_result& walk, bool after_first, bool repaired) {
  const file_findings& found = walk.found;
  // With `after_first`, even the first part printed here gets a separator before it.
  bool first = !after_first;
  for (const finding_row& row : finding_table) {
    const std::uint64_t count = count_of(found, row.kind);
    // Skipped before the separator is printed, so a row without words leaves no stray one.
    if (row.quiet.in[0].text == nullptr || count == 0 || (repaired && row.kind == finding::wrong_page)) continue;
    if (!first) print_message(stdout, quiet_between, {});
    first = false;
    const finding_place& place = found.first[static_cast<std::size_t>(row.kind)];
    print_message(stdout, row.quiet, {count, walk.pages_checked, pages_safe(found), place.value, place.page});
  }
}

void print_quiet_unreadable(const char* name, bool folder, int error) {
  print_message(stdout, folder ? quiet_folder_unreadable : quiet_unreadable, {name, std::strerror(error)});
}

void print_summary(const run_counts& counts) {
  print_message(
      stdout, summary_head,
      {counts.files, counts.files_wrong, counts.files_in[index_of(summary_part::unreadable)], counts.pages_wrong});
  if (counts.pages_wrong > 0) print_message(stdout, summary_safe, {counts.pages_safe});
  for (std::size_t part = 0; part < summary_parts; ++part)
    if (summary_words[part].words.in[0].text != nullptr && counts.files_in[part] > 0)
      print_message(stdout, summary_words[part].words, {counts.files_in[part]});
  print_message(stdout, line_end, {});
}
