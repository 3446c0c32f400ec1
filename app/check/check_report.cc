// SPDX-License-Identifier: MIT
#include "check_report.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "check_texts.h"
#include "report.h"

namespace {

// Sorts the result of a walk into findings, adds them to the run's counts, and prints them to
// standard output as a closing line, a quiet line or the summary. Both count_file and
// print_quiet_line take their findings from findings_of, so the summary and the lines agree on
// what a file is. Lines are put together from many small prints, so nothing else may write to
// standard output in between. Numbers have at most 20 digits, which fit the buffer, and go out by
// length because to_chars writes no terminating zero.
void print_number(std::uint64_t number) {
  char digits[24];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, number);
  print_report(stdout, digits, static_cast<std::size_t>(result.ptr - digits));
}

// Pads with zeros to eight digits: 0x1A2B prints as 00001A2B. The ninth byte holds the terminating
// zero.
void print_hex8(std::uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%8.8X", value);
  print_report(stdout, digits);
}

// Each finding after the first begins with quiet_between.
struct finding_line {
  bool first = true;
};

// To be called once before the text of each finding, as the caller does not track whether another
// came before it.
void next_finding(finding_line* line) {
  if (!line->first) print_report(stdout, quiet_between);
  line->first = false;
}

void print_wrong_pages(const walk_result& walk) {
  print_number(walk.pages_wrong);
  print_report(stdout, quiet_wrong_of);
  print_number(walk.pages_checked);
  // The wording follows the number of pages checked, not the number wrong: 1 wrong of 5 takes the
  // plural.
  print_report(stdout, walk.pages_checked == 1 ? quiet_one_page_wrong : quiet_pages_wrong);
  print_number(walk.pages_safe);
  print_report(stdout, quiet_safe_after);
}

// How the walk ended early: inside a page, at something other than a page,
// or at a failed read; a file of no page at all.
void print_ending(const walk_result& walk, const file_findings& found) {
  // Tested first, because a file without a page may also end at not_a_page and would otherwise be
  // said to stop after page 0.
  if (found.not_ogg) {
    print_report(stdout, walk.end == walk_end::end_of_file ? quiet_empty : quiet_not_ogg);
  } else if (walk.end == walk_end::partial_page) {
    print_report(stdout, quiet_ends_in_page);
    // The broken page is the one after the last page checked: with 4 checked, the file ends in
    // page 5.
    print_number(walk.pages_checked + 1);
  } else if (walk.end == walk_end::not_a_page) {
    print_report(stdout, quiet_no_page_after_before);
    print_number(walk.pages_checked);
    print_report(stdout, quiet_no_page_after_after);
  } else if (walk.end == walk_end::read_error) {
    print_report(stdout, quiet_read_error);
    print_number(walk.pages_checked);
  }
}

// A single cut stream is named by its number in hex; several are only counted. Called only when at
// least one is cut.
void print_streams_cut(const walk_result& walk) {
  if (walk.streams_cut == 1) {
    print_report(stdout, quiet_stream_cut_before);
    print_hex8(walk.first_stream_cut);
    print_report(stdout, quiet_stream_cut_after);
  } else {
    print_number(walk.streams_cut);
    print_report(stdout, quiet_streams_cut_after);
  }
}

void print_part(std::uint64_t count, const char* after) {
  if (count == 0) return;
  print_report(stdout, summary_part_before);
  print_number(count);
  print_report(stdout, after);
}

}  // namespace

file_findings findings_of(const walk_result& walk) {
  file_findings found{};
  found.wrong = walk.pages_wrong > 0;
  found.not_ogg = walk.pages_checked == 0 && (walk.end == walk_end::end_of_file || walk.end == walk_end::not_a_page);
  // Leaves out not_ogg, so one ending never counts as both: not_a_page after 0 pages is not_ogg,
  // after 3 pages unfinished. A partial page is unfinished even when no whole page came before it.
  found.unfinished = !found.not_ogg && (walk.end == walk_end::partial_page || walk.end == walk_end::not_a_page);
  found.cut = walk.streams_cut > 0;
  found.tagged = walk.tag_size > 0;
  found.unreadable = walk.end == walk_end::read_error;
  return found;
}

// The exit status and the quiet line both depend on this, so a new flag in file_findings must be
// added here to have an effect.
bool any_finding(const file_findings& found) {
  return found.wrong || found.unfinished || found.not_ogg || found.cut || found.tagged || found.unreadable;
}

// One file may raise several counts but with_finding only once: a wrong page behind a tag adds 1
// to files_wrong, tagged and with_finding alike.
void count_file(run_counts* counts, const walk_result& walk) {
  const file_findings found = findings_of(walk);
  ++counts->files;
  counts->pages_wrong += walk.pages_wrong;
  counts->pages_safe += walk.pages_safe;
  counts->files_wrong += found.wrong ? 1 : 0;
  counts->unreadable += found.unreadable ? 1 : 0;
  counts->unfinished += found.unfinished ? 1 : 0;
  counts->not_ogg += found.not_ogg ? 1 : 0;
  counts->cut += found.cut ? 1 : 0;
  counts->tagged += found.tagged ? 1 : 0;
  counts->with_finding += any_finding(found) ? 1 : 0;
}

void count_unreadable(run_counts* counts, bool folder) {
  ++counts->unreadable;
  // A folder is no file, so it must not raise the number of files. A file that could not be opened
  // gets no count_file call, so it is counted here.
  if (!folder) {
    ++counts->files;
    ++counts->with_finding;
  }
}

void print_closing_line(const char* name, const walk_result& walk) {
  print_name(stdout, name);
  print_report(stdout, pages_checked_before);
  print_number(walk.pages_checked);
  print_report(stdout, walk.pages_checked == 1 ? one_page_checked : pages_checked);
  print_number(walk.pages_wrong);
  print_report(stdout, pages_wrong_after);
}

// Meant for a file with a finding; without one, nothing would follow the name.
void print_quiet_line(const char* name, const walk_result& walk) {
  const file_findings found = findings_of(walk);
  print_name(stdout, name);
  print_report(stdout, quiet_after_name);
  finding_line line;
  if (found.tagged) {
    next_finding(&line);
    print_report(stdout, quiet_tag_before);
    print_number(walk.tag_size);
    print_report(stdout, quiet_tag_after);
  }
  if (found.wrong) {
    next_finding(&line);
    print_wrong_pages(walk);
  }
  // These three exclude one another, since they come from the one way the walk ended, so they
  // share one finding.
  if (found.not_ogg || found.unfinished || found.unreadable) {
    next_finding(&line);
    print_ending(walk, found);
  }
  if (found.cut) {
    next_finding(&line);
    print_streams_cut(walk);
  }
  print_report(stdout, "\n");
}

void print_quiet_unreadable(const char* name, bool folder, int error) {
  char reason[512];
  // Only the reason goes through the buffer, cut at 511 bytes if longer; the name is printed apart
  // and may have any length.
  std::snprintf(reason, sizeof reason, folder ? quiet_folder_unreadable_format : quiet_unreadable_format,
                std::strerror(error));
  print_name(stdout, name);
  print_report(stdout, quiet_after_name);
  print_report(stdout, reason);
  print_report(stdout, "\n");
}

void print_summary(const run_counts& counts) {
  print_report(stdout, summary_before);
  print_number(counts.files);
  print_report(stdout, counts.files == 1 ? one_file_checked : files_checked);
  print_number(counts.files_wrong);
  print_report(stdout, files_wrong_after);
  print_number(counts.unreadable);
  print_report(stdout, unreadable_after);
  print_number(counts.pages_wrong);
  print_report(stdout, counts.pages_wrong == 1 ? one_wrong_page_after : wrong_pages_after);
  // The safe pages are a share of the wrong ones, so they are mentioned only when there are some.
  if (counts.pages_wrong > 0) {
    print_report(stdout, safe_pages_before);
    print_number(counts.pages_safe);
    print_report(stdout, safe_pages_after);
  }
  // From here on a count of zero leaves its part out, while the counts above are printed even at
  // zero.
  print_part(counts.unfinished, unfinished_files_after);
  print_part(counts.not_ogg, not_ogg_files_after);
  print_part(counts.cut, cut_files_after);
  print_part(counts.tagged, tagged_files_after);
  print_report(stdout, "\n");
}
