// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>

// The report is what the program prints: its banner, a line for each file and
// page. The repairs are the job and the report is a courtesy, so a report that
// cannot be written does not stop the walk: the first write that fails ends
// the report (nothing more is written to that stream), and its reason is kept
// for the program to tell at the end.

// Writes `size` bytes of `text` to `out`, unless writing to `out` has failed.
void print_report(std::FILE* out, const char* text, std::size_t size);
void print_report(std::FILE* out, const char* text);

// Hands what `out` has buffered to the system.
void flush_report(std::FILE* out);

// Why writing to `out` failed (an errno value), or 0 while it has not.
int report_error(std::FILE* out);

// Writes nothing more to `out`, and drops what it holds unwritten: it is one
// of the files the program walks, which its report would destroy.
void mute_report(std::FILE* out);
bool report_muted(const std::FILE* out);
