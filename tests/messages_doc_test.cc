// SPDX-License-Identifier: MIT
// docs/messages.md is the one full list of what both programs say: every
// message in the headers that hold the programs' texts is there, each line
// of it in a code span, with anything in the place of a value, and each
// side of a choice ({k|ONE|OTHER}). A span may shorten a message with "…".
// The help texts (many lines) are found by their first line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "findings.h"
#include "header_words.h"

namespace {

namespace fs = std::filesystem;

// The headers where the programs' texts are.
const char* const text_headers[] = {
    "pages/findings.h",          "pages/walk_text.h",    "app/check/check_texts.h",
    "app/driver/driver_texts.h", "app/brendlum/texts.h", "app/repair/repair_texts.h",
};

// The string literals of a C++ source, adjacent ones joined, escapes read;
// "\xF6" and "\xFC" as the UTF-8 of "ö" and "ü", as messages.md writes them.
std::vector<std::string> literals_of(const std::string& source) {
  std::vector<std::string> found;
  bool joined = false;  // the last literal may go on in the next
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '\'' && i + 2 < source.size()) {  // a character literal
      i = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2));
      continue;
    }
    if (c != '"') {
      if (c != ' ' && c != '\n') joined = false;
      continue;
    }
    // What a static_assert says is for the programmer.
    const std::size_t statement = source.find_last_of(";{}", i);
    const bool asserted = source.find("static_assert", statement == std::string::npos ? 0 : statement) < i;
    std::string text;
    for (++i; i < source.size() && source[i] != '"'; ++i) {
      if (source[i] != '\\') {
        text += source[i];
        continue;
      }
      const char e = source[++i];
      if (e == 'n') {
        text += '\n';
      } else if (e == 'x') {
        const int byte = std::stoi(source.substr(i + 1, 2), nullptr, 16);
        text += byte == 0xF6 ? "\xC3\xB6" : byte == 0xFC ? "\xC3\xBC" : std::string(1, static_cast<char>(byte));
        i += 2;
      } else {
        text += e;
      }
    }
    if (!asserted && joined) {
      found.back() += text;
    } else if (!asserted) {
      found.push_back(text);
    }
    joined = !asserted;
  }
  return found;
}

// A line of a message as pieces: runs of text, and values ("" stands for
// a value). Each choice {k|ONE|OTHER} gives a line of its own for either
// side.
using pieces = std::vector<std::string>;

std::vector<pieces> variants_of(const std::string& line);

// The variants of `line` from `at` up to the first '|' or '}' outside a
// place (or its end), where `at` ends.
std::vector<pieces> variants_from(const std::string& line, std::size_t* at) {
  std::vector<pieces> variants(1);
  const auto add_text = [&variants](char c) {
    for (pieces& v : variants) {
      if (v.empty() || v.back().empty()) v.emplace_back();
      v.back() += c;
    }
  };
  const auto add_value = [&variants] {
    for (pieces& v : variants) v.emplace_back();
  };
  while (*at < line.size() && line[*at] != '|' && line[*at] != '}') {
    const char c = line[*at];
    if (c == '%') {  // printf's conversion
      for (++*at; *at < line.size() && std::string("0123456789.lz").find(line[*at]) != std::string::npos;) ++*at;
      ++*at;
      add_value();
      continue;
    }
    if (c != '{') {
      add_text(c);
      ++*at;
      continue;
    }
    ++*at;  // '{', then the value's number
    while (*at < line.size() && line[*at] >= '0' && line[*at] <= '9') ++*at;
    if (*at < line.size() && line[*at] == '}') {
      ++*at;
      add_value();
      continue;
    }
    ++*at;  // '|'
    const std::vector<pieces> one = variants_from(line, at);
    ++*at;  // '|'
    const std::vector<pieces> other = variants_from(line, at);
    ++*at;  // '}'
    // A word and its plural ("Seite", "Seiten") is grammar: the plural says it.
    const bool plural = one.size() == 1 && other.size() == 1 && one[0].size() == 1 && other[0].size() == 1 &&
                        !one[0][0].empty() && other[0][0].starts_with(one[0][0]);
    std::vector<pieces> both;
    for (const pieces& v : variants) {
      for (const std::vector<pieces>* side : {&one, &other}) {
        if (plural && side == &one) continue;
        for (const pieces& tail : *side) {
          pieces joined = v;
          for (const std::string& piece : tail) {
            if (!piece.empty() && !joined.empty() && !joined.back().empty()) {
              joined.back() += piece;
            } else {
              joined.push_back(piece);
            }
          }
          both.push_back(joined);
        }
      }
    }
    variants = both;
  }
  return variants;
}

std::vector<pieces> variants_of(const std::string& line) {
  std::size_t at = 0;
  return variants_from(line, &at);
}

const std::string ellipsis = "\xE2\x80\xA6";

// Whether span[s...] is the variant's pieces from piece `p`, byte `k` on,
// with any text of a byte or more for a value. A span shortened with "…"
// may stop anywhere in the variant's text (`in_text`: its last byte was of
// the text, not of a value).
bool fits_from(const pieces& v, std::size_t p, std::size_t k, const std::string& span, std::size_t s, bool shortened,
               bool in_text) {
  if (s == span.size()) return (shortened && in_text) || p == v.size();
  if (p == v.size()) return false;
  const std::string& piece = v[p];
  if (piece.empty()) {  // a value
    for (std::size_t end = s + 1; end <= span.size(); ++end)
      if (fits_from(v, p + 1, 0, span, end, shortened, false)) return true;
    return false;
  }
  if (span[s] != piece[k]) return false;
  return k + 1 == piece.size() ? fits_from(v, p + 1, 0, span, s + 1, shortened, true)
                               : fits_from(v, p, k + 1, span, s + 1, shortened, true);
}

// Whether a code span of messages.md gives the variant: the span ends with
// it, or with its start and "…"; what comes before it in the span (such as
// "... Page N: " before what ends a walk) is not asked.
bool fits(const pieces& v, std::string span) {
  bool shortened = false;
  if (span.ends_with(ellipsis)) {
    span.resize(span.size() - ellipsis.size());
    while (span.ends_with(' ')) span.pop_back();
    shortened = true;
  }
  for (std::size_t start = 0; start < span.size(); ++start)
    if (fits_from(v, 0, 0, span, start, shortened, false)) return true;
  return false;
}

// The code spans (text between backquotes) of a Markdown text.
std::vector<std::string> code_spans(const std::string& doc) {
  std::vector<std::string> spans;
  for (std::size_t at = doc.find('`'); at != std::string::npos;) {
    const std::size_t end = doc.find('`', at + 1);
    if (end == std::string::npos) break;
    spans.push_back(doc.substr(at + 1, end - at - 1));
    at = doc.find('`', end + 1);
  }
  return spans;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    if (end > from) lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// Whether messages.md gives `line`: each of its variants in a code span. A
// span shortened with "…" counts only where it stands for one line alone
// (`unique`): a start that many lines share says none of them.
bool given(const std::vector<std::string>& spans, const std::string& line,
           const std::function<bool(const std::string&)>& unique) {
  for (const pieces& v : variants_of(line)) {
    if (std::none_of(spans.begin(), spans.end(), [&](const std::string& span) {
          return fits(v, span) && (!span.ends_with(ellipsis) || unique(span));
        }))
      return false;
  }
  return true;
}

// Texts that are no message: a message's forms ("uxx"), a file's name, a
// finding's name and members in JSON (the test of the JSON schema below
// asks for those).
bool is_message(const std::string& text) {
  if (text.size() < 6 || text.starts_with(",\"")) return false;
  if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos) return false;
  return text.find_first_not_of("uxhnst") != std::string::npos && !text.ends_with(".h");
}

// The lines of every message of the programs.
std::vector<std::pair<std::string, std::string>> message_lines() {
  const fs::path source = BRENDLUM_SOURCE_DIR;
  std::vector<std::pair<std::string, std::string>> found;  // header, line
  for (const char* header : text_headers) {
    for (const std::string& text : literals_of(read_file((source / header).string()))) {
      if (!is_message(text)) continue;
      std::vector<std::string> lines = lines_of(text);
      if (lines.size() > 3) lines.resize(1);  // a help text
      for (std::string line : lines) {
        while (line.starts_with(' ')) line.erase(0, 1);
        found.emplace_back(header, line);
      }
    }
  }
  return found;
}

TEST(messages_doc, every_message_of_both_programs_is_in_messages_md) {
  const fs::path source = BRENDLUM_SOURCE_DIR;
  const std::vector<std::string> spans = code_spans(read_file((source / "docs/messages.md").string()));
  const auto lines = message_lines();
  ASSERT_GT(lines.size(), 40U);  // the headers were read
  const auto unique = [&lines](const std::string& span) {
    return std::count_if(lines.begin(), lines.end(), [&span](const auto& l) {
             const std::vector<pieces> variants = variants_of(l.second);
             return std::any_of(variants.begin(), variants.end(), [&span](const pieces& v) { return fits(v, span); });
           }) == 1;
  };
  for (const auto& [header, line] : lines)
    EXPECT_TRUE(given(spans, line, unique)) << header << ": \"" << line << "\" is not in docs/messages.md";
}

// The cells of a Markdown table's row, trimmed.
std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t from = 1;
  for (std::size_t bar = row.find(" | ", from); from < row.size(); bar = row.find(" | ", from)) {
    const std::size_t end = bar == std::string::npos ? row.size() : bar;
    std::string cell = row.substr(from, end - from);
    while (cell.starts_with(' ')) cell.erase(0, 1);
    while (cell.ends_with(' ') || cell.ends_with('|')) cell.pop_back();
    cells.push_back(cell);
    if (bar == std::string::npos) break;
    from = bar + 3;
  }
  return cells;
}

// brendlum-check's table gives each message in English beside the German:
// every row has a code span in its English column.
TEST(messages_doc, every_message_of_brendlum_check_is_given_in_english_too) {
  const fs::path source = BRENDLUM_SOURCE_DIR;
  const std::vector<std::string> lines = lines_of(read_file((source / "docs/messages.md").string()));
  const auto table = static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "| message | English | meaning |") -
                                              lines.begin());
  ASSERT_LT(table + 2, lines.size());
  std::size_t rows = 0;
  for (std::size_t at = table + 2; at < lines.size() && lines[at].starts_with("| "); ++at, ++rows) {
    const std::vector<std::string> cells = cells_of(lines[at]);
    ASSERT_EQ(cells.size(), 3U) << lines[at];
    EXPECT_TRUE(cells[1].starts_with("`")) << "no English: " << lines[at];
  }
  EXPECT_GT(rows, 40U);
}

// The JSON report's schema: every finding's kind, and every member its
// object has, is named there in a code span.
TEST(messages_doc, the_json_schema_names_every_kind_and_member) {
  const fs::path source = BRENDLUM_SOURCE_DIR;
  const std::string doc = read_file((source / "docs/messages.md").string());
  const std::size_t json = doc.find("## brendlum-check --json");
  ASSERT_NE(json, std::string::npos);
  const std::vector<std::string> spans = code_spans(doc.substr(json));
  const auto named = [&spans](const std::string& word) {
    return std::find(spans.begin(), spans.end(), word) != spans.end();
  };
  for (const finding_row& row : finding_table) {
    EXPECT_TRUE(named(row.name)) << row.name;
    // Its members: ,"key":value,...
    const std::string members = row.json.text;
    for (std::size_t at = members.find(",\""); at != std::string::npos; at = members.find(",\"", at + 1)) {
      const std::size_t end = members.find('"', at + 2);
      EXPECT_TRUE(named(members.substr(at + 2, end - at - 2))) << row.name << ": " << members;
    }
  }
  for (const summary_row& part : summary_words) {
    if (part.name != nullptr) {
      EXPECT_TRUE(named(part.name)) << part.name;
    }
  }
}

// The names of headers and fields that the codecs' checks give, which the
// report lines name: each has its row in every language (header_words.h).
// Their other texts are the codecs' signatures, which no line names.
TEST(messages_doc, every_name_of_a_header_or_field_has_its_words) {
  const fs::path source = BRENDLUM_SOURCE_DIR;
  const std::vector<std::string> signatures = {"", "=", "fLaC", "Speex   ", "FLAC"};
  std::size_t names = 0;
  for (const char* file :
       {"codecs/fixed_headers.cc", "codecs/comment_scan.cc", "codecs/header_place.cc", "codecs/theora_setup.cc",
        "codecs/vorbis_setup.cc", "codecs/header_check.cc", "pages/check_pages.cc"}) {
    const std::string text = read_file((source / file).string());
    for (const std::string& literal : literals_of(text)) {
      if (literal.ends_with(".h") || std::find(signatures.begin(), signatures.end(), literal) != signatures.end() ||
          std::any_of(literal.begin(), literal.end(), [](char c) { return c < ' ' || c > '~'; }))
        continue;
      // pages/check_pages.cc: only the names it gives in place of a header's or field's.
      if (std::string(file) == "pages/check_pages.cc" && literal != "unbekannt" && literal != "Stream-Header") continue;
      ++names;
      EXPECT_TRUE(std::any_of(std::begin(header_words), std::end(header_words),
                              [&](const header_word& w) { return literal == w.german && w.english[0] != '\0'; }))
          << file << ": \"" << literal << "\" has no row in pages/header_words.h";
    }
  }
  EXPECT_GT(names, 100U);
}

// The matching itself, on a few lines and spans.
TEST(messages_doc, a_line_is_found_with_its_values_and_choices) {
  const std::vector<std::string> spans = {"Stream XXXXXXXX: Seiten N bis M fehlen", "Stream XXXXXXXX: Seite N fehlt",
                                          "... Page N: kann Header nicht identifizieren!",
                                          "Die Datei beginnt mit einem ID3-Tag (N Bytes) vor \xE2\x80\xA6"};
  const auto alone = [](const std::string&) { return true; };
  const auto shared = [](const std::string&) { return false; };
  EXPECT_TRUE(given(spans, "Stream {1}: {2|Seite {3} fehlt|Seiten {3} bis {4} fehlen}", alone));
  EXPECT_FALSE(given({spans[0]}, "Stream {1}: {2|Seite {3} fehlt|Seiten {3} bis {4} fehlen}", alone));
  EXPECT_TRUE(given(spans, "kann Header nicht identifizieren!", alone));
  const std::string tag = "Die Datei beginnt mit einem ID3-Tag ({1} Bytes) vor der ersten Ogg-Seite; brendlum";
  EXPECT_TRUE(given(spans, tag, alone));
  EXPECT_FALSE(given(spans, tag, shared));
  EXPECT_FALSE(given(spans, "Die Datei beginnt mit einem ID3v2-Tag ({1} Bytes)", alone));
  EXPECT_FALSE(given(spans, "Stream {1}: Seiten fehlen", alone));
}

}  // namespace
