// SPDX-License-Identifier: MIT
#include "check_json.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "errno_name.h"
#include "message.h"
#include "report.h"

namespace {

// The length of the UTF-8 sequence at `s`, valid in all it holds (no
// overlong form, no surrogate, nothing beyond U+10FFFF); 0 for none.
std::size_t utf8_sequence(const unsigned char* s) {
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  const auto follows = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  // Lead bytes 0x80 to 0xC1 fall through to the final return 0: up to 0xBF they are continuation
  // bytes, and 0xC0 and 0xC1 could only begin overlong forms.
  if (b >= 0xC2 && b <= 0xDF) return follows(s[1]) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // The tests stop at the first byte that does not follow. The zero that ends a name is such a
    // byte, so nothing past it is read.
    if (!follows(s[1]) || !follows(s[2])) return 0;
    // E0 with a second byte below A0 would be an overlong form of a point under U+0800; ED with
    // one above 9F would be a surrogate, as ED A0 80 is U+D800.
    if ((b == 0xE0 && s[1] < 0xA0) || (b == 0xED && s[1] > 0x9F)) return 0;
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!follows(s[1]) || !follows(s[2]) || !follows(s[3])) return 0;
    // F0 with a second byte below 90 would encode a point under U+10000, and F4 90 would begin at
    // U+110000, beyond the last code point.
    if ((b == 0xF0 && s[1] < 0x90) || (b == 0xF4 && s[1] > 0x8F)) return 0;
    return 4;
  }
  return 0;
}

// Steps from sequence to sequence, so one bad byte anywhere refuses the whole name. An empty name
// is valid.
bool valid_utf8(const char* name) {
  for (const auto* s = reinterpret_cast<const unsigned char*>(name); *s != 0;) {
    const std::size_t size = utf8_sequence(s);
    if (size == 0) return false;
    s += size;
  }
  return true;
}

const char hex_digits[] = "0123456789abcdef";

void put_code_point(std::string* out, char32_t point) {
  *out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) *out += hex_digits[(point >> shift) & 0xF];
}

// The C1 control or bidirectional control that the UTF-8 sequence at `c`
// is, or 0: characters a terminal acts on rather than shows.
char32_t hidden_control(const char* c) {
  const auto* s = reinterpret_cast<const unsigned char*>(c);
  // In this range the second byte equals the code point: C2 85 is U+0085.
  if (s[0] == 0xC2 && s[1] >= 0x80 && s[1] <= 0x9F) return s[1];
  if (s[0] == 0xD8 && s[1] == 0x9C) return 0x061C;
  // The length is checked before the bits are put together, so s[1] and s[2] are known to be
  // continuation bytes.
  if (s[0] != 0xE2 || utf8_sequence(s) != 3) return 0;
  // E2 80 AE: 0x2000, nothing from 80, and 0x2E from AE make U+202E.
  const char32_t point = 0x2000 | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
  const bool bidi = point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
                    (point >= 0x2066 && point <= 0x2069);
  return bidi ? point : 0;
}

// Appends `text` as a quoted JSON string. Bytes from 0x80 up that begin no hidden control are
// copied one at a time, so other UTF-8 sequences pass through unchanged.
void put_string(std::string* out, const char* text) {
  *out += '"';
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      *out += '\\';
      *out += *c;
    } else if (byte == '\n') {
      *out += "\\n";
    } else if (byte == '\t') {
      *out += "\\t";
    } else if (byte == '\r') {
      *out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      put_code_point(out, byte);
    } else if (const char32_t point = hidden_control(c); point != 0) {
      // Valid JSON either way, and the same string once read; escaped, a
      // name read on a terminal cannot turn the line around it.
      put_code_point(out, point);
      // The loop's own ++c takes the last byte of the sequence, so only the bytes before it are
      // skipped here: two for E2 80 AE.
      c += utf8_sequence(reinterpret_cast<const unsigned char*>(c)) - 1;
    } else {
      *out += *c;
    }
  }
  *out += '"';
}

void print_json(const std::string& text) { print_bytes(stdout, text.data(), text.size()); }

// Begins with the bracket that closes the findings array and leaves the object open, because a
// "not_listed" member may still follow.
inline constexpr message file_end{
    "],\"pages_checked\":{1},\"pages_wrong\":{2},\"pages_safe\":{3},\"status\":{4},\"listed\":{5|true|false}", "uuuuu"};
// Has no opening brace: print_json_summary puts it first, and the closing one last.
inline constexpr message summary_head{
    "\"kind\":\"summary\",\"files\":{1},\"files_wrong\":{2},\"files_with_finding\":{3},\"pages_wrong\":{4},"
    "\"pages_safe\":{5}",
    "uuuuu"};
// The comma leads, so the member can be appended after whatever the summary already holds, any
// number of times.
inline constexpr message count_member{",\"{1}\":{2}", "tu"};
inline constexpr message repair_file_end{
    "],\"pages_checked\":{1},\"pages_wrong\":{2},\"pages_safe\":{3},\"pages_restamped\":{4},"
    "\"pages_set_back\":{5},\"pages_left\":{6},\"dry_run\":{7|true|false},\"status\":{8}",
    "uuuuuuuu"};
inline constexpr message repair_summary_members{
    ",\"files_repaired_whole\":{1},\"files_repaired_in_part\":{2},\"files_left\":{3},\"pages_restamped\":{4},"
    "\"pages_set_back\":{5},\"pages_left\":{6}",
    "uuuuuu"};

// `,"errno":"...","error":"..."` for the system's reason `error`.
std::string error_members(int error) {
  // The name is copied into `out` while `spare` still exists, so the returned string does not
  // depend on this buffer.
  char spare[16];
  std::string out = ",\"errno\":";
  put_string(&out, errno_name(error, spare));
  out += ",\"error\":";
  put_string(&out, std::strerror(error));
  return out;
}

}  // namespace

std::string json_name(const char* name) { return json_name_member("name", name); }

// Leaves the key's quote open until the name has been checked, then ends it plainly or with
// "_bytes". The key itself is not escaped, so it must need no escaping. The bytes 61 FF under the
// key "name" give "name_bytes":"61ff".
std::string json_name_member(const char* key, const char* name) {
  std::string out = "\"";
  out += key;
  if (valid_utf8(name)) {
    out += "\":";
    put_string(&out, name);
    return out;
  }
  out += "_bytes\":\"";
  for (const char* c = name; *c != '\0'; ++c) {
    // A plain char may be signed; without the cast, a byte from 0x80 up could give a negative
    // index into hex_digits.
    const auto byte = static_cast<unsigned char>(*c);
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0xF];
  }
  out += '"';
  return out;
}

// Leaves the object and its findings array open. One of print_json_file_end, print_json_file_cut
// or print_json_repair_end has to close both before another object begins.
void print_json_file_start(const char* name) {
  print_json("{\"kind\":\"file\"," + json_name(name) + ",\"findings\":[");
}

void print_json_file_end(const walk_result& walk, const char* not_listed) {
  print_message(stdout, file_end,
                {walk.pages_checked, walk.pages_wrong, pages_safe(walk.found),
                 static_cast<std::uint64_t>(status_of(walk.found)), not_listed == nullptr ? 1U : 0U});
  std::string tail;
  if (not_listed != nullptr) {
    tail = ",\"not_listed\":";
    put_string(&tail, not_listed);
  }
  print_json(tail + "}\n");
}

void print_json_file_cut() { print_json("],\"ended_by_signal\":true}\n"); }

// Writes a complete object by itself, so it must not come between a file's start and its end.
void print_json_unreadable(const char* name, bool folder, int error) {
  std::string line = folder ? "{\"kind\":\"unreadable_folder\"," : "{\"kind\":\"unreadable_file\",";
  line += json_name(name) + error_members(error);
  print_json(line + ",\"status\":2}\n");
}

// Takes the status from the caller, where print_json_file_end derives it from the findings.
void print_json_repair_end(const walk_result& walk, bool dry_run, int status, int write_error) {
  print_message(stdout, repair_file_end,
                {walk.pages_checked, walk.pages_wrong, pages_safe(walk.found), walk.pages_restamped,
                 walk.pages_set_back, walk.pages_left, dry_run ? 1U : 0U, static_cast<std::uint64_t>(status)});
  print_json((write_error != 0 ? error_members(write_error) : std::string()) + "}\n");
}

// Builds one line from several writes, so nothing else may go to standard output until the last
// brace. `journal` counts only when `repaired` is given.
void print_json_summary(const run_counts& counts, const repair_counts* repaired, const char* journal) {
  print_json("{");
  print_message(stdout, summary_head,
                {counts.files, counts.files_wrong, counts.with_finding, counts.pages_wrong, counts.pages_safe});
  // A part without a name has no member; a named part is written even when its count is 0.
  for (std::size_t part = 0; part < summary_parts; ++part)
    if (summary_words[part].name != nullptr)
      print_message(stdout, count_member, {summary_words[part].name, counts.files_in[part]});
  if (repaired != nullptr) {
    const repair_counts& r = *repaired;
    print_message(stdout, repair_summary_members,
                  {r.files_whole, r.files_in_part, r.files_left, r.restamped, r.set_back, r.left});
    print_json(",");
    // The member is there either way: null without a journal, "journal_bytes" when its name is not
    // valid UTF-8.
    print_json(journal != nullptr ? json_name_member("journal", journal) : std::string("\"journal\":null"));
  }
  print_json("}\n");
}
