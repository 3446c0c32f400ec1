// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "language.h"
#include "message.h"
#include "name_escape.h"

// The report is what the program prints: its banner, a line for each file and
// page. The repairs are the job and the report is a courtesy, so a report that
// cannot be written does not stop the walk: the first write that fails ends
// the report (nothing more is written to that stream), and its reason is kept
// for the program to tell at the end.

// Writes `size` bytes of `text` to `out`, unless writing to `out` has failed.
// The program's own texts are single bytes of ISO 8859-1; see
// report_in_utf8.
void print_report(std::FILE* out, const char* text, std::size_t size);
void print_report(std::FILE* out, const char* text);

// Writes a name as the bytes it is, whatever report_in_utf8 says; escaped
// (name_escape.h) when it holds a control character and `out` shows names
// escaped.
void print_name(std::FILE* out, const char* name);

// Writes `size` bytes as they are: neither converted nor escaped, for a
// format of its own that escapes what it must (JSON).
void print_bytes(std::FILE* out, const char* bytes, std::size_t size);

// From then on print_name escapes a name with a control character of
// `charset` that it writes to `out` (standard output or error): for a
// terminal, which the program tells once at its start. To a file or a pipe
// a name goes as the bytes it is; the test for a control character is made
// only for a stream that shows names escaped.
void show_names_escaped(std::FILE* out, name_charset charset);

// `name` as print_name writes it to `out`, for a line that printf makes.
std::string name_as_printed(std::FILE* out, const char* name);

// Writes message `m` with `values` (message.h): its text and values as
// print_report does, a name as print_name does.
void print_message(std::FILE* out, const message& m, std::initializer_list<message_value> values);

// Writes `t` in the report's language, below.
void print_message(std::FILE* out, const texts& t, std::initializer_list<message_value> values);

// The language of the texts the program prints: German until it is told
// otherwise, which brendlum never does.
void report_in_language(language l);
language report_language();

// From then on print_report writes each byte of its texts beyond ASCII ("ö"
// 0xF6, "ü" 0xFC) as the two bytes of UTF-8, for a user whose terminal
// shows UTF-8. brendlum-check asks for it in a UTF-8 locale; brendlum never
// does, so its report stays single bytes.
void report_in_utf8();

// Hands what `out` has buffered to the system.
void flush_report(std::FILE* out);

// Why writing to `out` failed (an errno value), or 0 while it has not.
int report_error(std::FILE* out);

// Writes nothing more to `out` (standard output or error), and drops what
// it holds unwritten: it is one of the files the program walks, which its
// report would destroy.
void mute_report(const std::FILE* out);
bool report_muted(const std::FILE* out);
