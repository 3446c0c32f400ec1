// SPDX-License-Identifier: MIT
#include "report_facts.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "check_texts.h"
#include "driver_texts.h"
#include "files.h"
#include "findings.h"
#include "header_words.h"
#include "launch.h"
#include "walk_text.h"

namespace {

// A pattern that matches what `m` prints, each value a group, and which
// value each group is.
struct line_pattern {
  std::regex re;
  // Entry g belongs to capture group g + 1. A value used in both branches of a choice has two
  // groups, so its number stands here twice.
  std::vector<int> group_value;
};

// Appends the pattern of pieces [begin, end) to `re`, calling itself for the branches of a choice.
// Value numbers are pushed in the order their brackets open, which is how std::regex counts
// groups; a choice's own brackets are therefore non-capturing.
void add_pieces(const message& m, std::size_t begin, std::size_t end, std::string* re, std::vector<int>* groups) {
  for (std::size_t i = begin; i < end;) {
    const message_piece& p = m.pieces[i];
    switch (p.what) {
      case message_piece::kind::text:
        for (std::size_t k = 0; k < p.size; ++k) {
          const char c = m.text[p.offset + k];
          if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) *re += '\\';
          *re += c;
        }
        ++i;
        break;
      case message_piece::kind::value:
        *re += "(.+?)";
        groups->push_back(p.index + 1);
        ++i;
        break;
      case message_piece::kind::choice:
        *re += "(?:";
        // The branches lie right behind the choice, first `size` pieces, then `other` pieces. A
        // choice at 4 with size 2 and other 1 has pieces 5 and 6, then 7, and the loop goes on at
        // 8.
        add_pieces(m, i + 1, i + 1 + p.size, re, groups);
        *re += "|";
        add_pieces(m, i + 1 + p.size, i + 1 + p.size + p.other, re, groups);
        *re += ")";
        i += 1 + p.size + p.other;
        break;
    }
  }
}

line_pattern pattern_of(const message& m) {
  std::string re;
  line_pattern pattern;
  add_pieces(m, 0, m.count, &re, &pattern.group_value);
  pattern.re = std::regex(re);
  return pattern;
}

// Whether `line` (with its line break) is what `m` prints; its values then.
bool matches(const message& m, const std::string& line, std::map<int, std::string>* values) {
  const line_pattern pattern = pattern_of(m);
  std::smatch match;
  // On a mismatch `values` stays as it was, so a caller can try one message after another with the
  // same map.
  if (!std::regex_match(line, match, pattern.re)) return false;
  values->clear();
  // Groups of the branch not taken did not match and are skipped; otherwise they could overwrite a
  // value with an empty one.
  for (std::size_t g = 0; g < pattern.group_value.size(); ++g)
    if (match[g + 1].matched) (*values)[pattern.group_value[g]] = match[g + 1].str();
  return true;
}

// A line that ends a walk (walk_text.h), after "... Page N: " or alone.
bool ends_walk(const std::string& line, language l) {
  // An ending's text may run over several lines while `line` is one, so each part is tried alone,
  // and as a suffix because of what may stand before it.
  for (const walk_end end : {walk_end::not_a_page, walk_end::partial_page, walk_end::read_error, walk_end::in_use}) {
    std::istringstream text(in_language(ending_texts(end), l));
    for (std::string part; std::getline(text, part);)
      if (line.ends_with(part + "\n")) return true;
  }
  return false;
}

}  // namespace

std::vector<line_fact> facts_of_lines(const std::string& out, language l) {
  std::vector<line_fact> facts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // getline leaves the CR of a CR LF pair and drops the LF; the patterns expect a plain line
    // break at the end.
    if (line.ends_with('\r')) line.pop_back();
    line += '\n';
    std::map<int, std::string> values;
    if (line == "\n" || line.starts_with(std::string(examining[l].text).substr(1, 8)) || ends_walk(line, l)) continue;
    if (matches(closing_line[l], line, &values)) {
      values.erase(1);  // the name
      facts.push_back({"closing", values});
      continue;
    }
    const finding_row* found = nullptr;
    // The first row that matches wins, so the table's order decides between messages that could
    // print the same line. Rows without a text in this language are skipped.
    for (const finding_row& row : finding_table) {
      if (row.report[l].text != nullptr && matches(row.report[l], line, &values)) {
        found = &row;
        break;
      }
    }
    EXPECT_NE(found, nullptr) << "a line of no message: " << line;
    // EXPECT_NE records the failure but does not return, so the null row must be passed over here.
    if (found == nullptr) continue;
    // A header's or field's name, as the German line gives it.
    for (auto& [k, value] : values) {
      // Values count from 1 and `forms` from 0: value 2 has its form at forms[1].
      if (found->report[l].forms[k - 1] != 't') continue;
      for (const header_word& word : header_words)
        if (value == header_word_in(word.german, l)) value = word.german;
    }
    facts.push_back({found->name, values});
  }
  return facts;
}

std::vector<std::string> facts_of_json(const std::string& json) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/report.json", json);
  launch how;
  how.command = {"python3", BRENDLUM_JSON_FACTS};
  how.args = {"report.json"};
  how.dir = dir;
  how.err = to::pipe;
  const finished read = run(how);
  // A refused report fails the test with the parser's message and the JSON, yet the lines it did
  // print are still returned.
  EXPECT_EQ(read.status, 0) << read.err << json;
  std::vector<std::string> facts;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) facts.push_back(line);
  return facts;
}

// GoogleTest calls this to show a fact when a comparison fails.
void PrintTo(const line_fact& fact, std::ostream* out) {
  *out << fact.kind;
  for (const auto& [k, value] : fact.values) *out << " {" << k << "}=" << value;
}

std::string json_fact_of(const line_fact& fact) {
  if (fact.kind == "closing") return "";
  for (const finding_row& row : finding_table) {
    if (fact.kind != row.name) continue;
    if (!is_reason(row.kind)) return "finding " + fact.kind;
    // at() throws when a value is missing, so a reason's message must give values 1 to 3.
    return "finding " + fact.kind + " " + fact.values.at(1) + " " + fact.values.at(2) + " " + fact.values.at(3);
  }
  return "finding " + fact.kind;
}

std::string hex_of(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    // The cast comes first because char may be signed, and a negative value would index before the
    // digits. 0xFC gives 15 and 12, so "fc".
    hex += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
    hex += "0123456789abcdef"[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}
