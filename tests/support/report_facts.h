// SPDX-License-Identifier: MIT
#pragma once

// The facts of brendlum-check's report, read from its lines in either
// language by the texts' own rows (findings.h, check_texts.h), and from its
// JSON report by Python's JSON parser (json_facts.py), so that a test sets
// them side by side.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "language.h"

// A line of the report: a finding's, by its row's name, with the values its
// message gives, by their number (1 for the first); or "closing", a file's
// last line, with its pages checked (2) and wrong (3).
struct line_fact {
  std::string kind;
  std::map<int, std::string> values;
  bool operator==(const line_fact&) const = default;
};

void PrintTo(const line_fact& fact, std::ostream* out);

// The facts of one file's report in language `l`, a header's or field's
// name given as the German line gives it; a line that is none of
// its lines (the start of a file, a walk's end, a finding, the closing
// line) fails the test.
std::vector<line_fact> facts_of_lines(const std::string& out, language l);

// The facts as json_facts.py gives them of `json`, the JSON report; a
// report it refuses fails the test.
std::vector<std::string> facts_of_json(const std::string& json);

// `bytes` as lower-case hex, two digits a byte: how the facts of the JSON
// give a file's name.
std::string hex_of(const std::string& bytes);

// A finding's line as json_facts.py gives it: "finding REASON PAGE STORED
// RIGHT" for a wrong page, else "finding KIND"; empty for a line that the
// JSON report has no finding for (closing).
std::string json_fact_of(const line_fact& fact);
