// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "check_pages.h"
#include "check_report.h"
#include "repair_file.h"

// The JSON report (--json), JSON Lines: an object on a line of its own for
// each file as it is done, and one for the summary at the end. Every object
// has a "kind"; docs/messages.md gives them and their members, which are
// changed only by adding. The words are English and stable, whatever the
// language of the report's lines.
//
// A name is "name", a JSON string, when it is valid UTF-8; any other name
// is "name_bytes", its bytes as hexadecimal digits (two a byte, lower
// case), so that a script can open the file by it.

// `"name":"..."` or `"name_bytes":"..."` for `name`.
std::string json_name(const char* name);
// The same for another member than "name": `"KEY":"..."` or
// `"KEY_bytes":"..."`.
std::string json_name_member(const char* key, const char* name);

// The start of a file's object, up to its findings, which the walk puts
// (walk_words::json): {"kind":"file","name":...,"findings":[
void print_json_file_start(const char* name);

// Whether a file went on the list, and if not, why: the name of a finding
// that keeps it off (finding_row::name), or one of these.
inline constexpr char nothing_to_mend[] = "nothing_to_mend";  // no finding puts it on the list
inline constexpr char name_too_long[] = "name_too_long";      // a pipe takes no name so long

// The end of a file's object after its findings: the pages, the status, and
// the list. `not_listed` is null for a file listed.
void print_json_file_end(const walk_result& walk, const char* not_listed);

// The end of the object of a file that a signal cuts, after the findings
// found so far, in place of the members a whole walk gives:
// ],"ended_by_signal":true}
void print_json_file_cut();

// A file that cannot be opened, or a folder that cannot be read, with
// errno's name and text: {"kind":"unreadable_file",...}.
void print_json_unreadable(const char* name, bool folder, int error);

// brendlum-repair's end of a file's object after its findings: the pages,
// what became of the wrong ones (each page's object says what was done to
// it), whether it was a dry run, and the status; `write_error` the
// system's reason when the file had something to change and could not be
// opened to write it, 0 else.
void print_json_repair_end(const walk_result& walk, bool dry_run, int status, int write_error);

// {"kind":"summary",...}: every count, also those that are 0; for
// brendlum-repair (`repaired` not null) its counts too, and the journal it
// wrote, or null.
void print_json_summary(const run_counts& counts, const repair_counts* repaired = nullptr,
                        const char* journal = nullptr);
