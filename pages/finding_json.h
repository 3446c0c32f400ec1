// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "findings.h"
#include "message.h"

// A finding as one JSON object, for a file's "findings" in the JSON report:
// its kind (finding_row::name), where it stands, and its values (the row's
// json members), with the values of its report line:
//   {"kind":"hole","page":N,"offset":N,"bytes":N}
// A wrong page's object holds its checksums, whether it is safe to correct,
// and its reason as an object of its own:
//   {"kind":"wrong_page","page":N,"offset":N,"stored":"XXXXXXXX",
//    "right":"XXXXXXXX","safe":true,"reason":{"kind":"sequence_number",
//    "old_sequence":N}}
// A page is numbered from 1 in the walk's count (0 before the first page);
// an offset is the byte of the file where the finding begins, from 0.

// Puts the object of `kind` into `at`, which has room for most_finding_json
// bytes; returns where the next goes.
char* put_finding_json(char* at, finding kind, const finding_place& place, std::initializer_list<message_value> values);

namespace finding_json_detail {
// The members of the objects that are the same for every finding (a
// message holds no braces: they are put around it).
inline constexpr message head{"\"kind\":\"{1}\",\"page\":{2},\"offset\":{3}", "tuu"};
inline constexpr message wrong_page_head{
    "\"kind\":\"wrong_page\",\"page\":{1},\"offset\":{2},\"stored\":\"{3}\",\"right\":\"{4}\",\"safe\":{5|true|false},"
    "\"reason\":",
    "uuxxu"};
inline constexpr message reason_head{"\"kind\":\"{1}\"", "t"};
constexpr std::size_t longest_members() {
  std::size_t most = 0;
  for (const finding_row& row : finding_table) most = std::max(most, longest(row.json));
  return most;
}
}  // namespace finding_json_detail

// The most bytes one finding's object takes.
inline constexpr std::size_t most_finding_json =
    std::max(longest(finding_json_detail::head),
             longest(finding_json_detail::wrong_page_head) + longest(finding_json_detail::reason_head) + 2) +
    finding_json_detail::longest_members() + 2;

// A repair's members of a wrong page's object, after its reason: what was
// done to the page, or with --dry-run what would be, or that it was left
// and why:
//   ..."reason":{...},"repair":"restamped"}
//   ..."repair":"restamped","text_kept":true,"byte_before":"XX"} (a tag's
//   text kept: the byte before its bit changed)
//   ..."repair":"left","left_because":"not_proved"}
// The names: restamped, bit_set_back, would_restamp, would_set_bit_back,
// left; why left: not_proved, too_large, disproved, not_whole, not_written.
// A message holds no braces: these go in before the object's closing one.
inline constexpr message repair_json_done{",\"repair\":\"{1}\"", "t"};
inline constexpr message repair_json_text_kept{",\"repair\":\"{1}\",\"text_kept\":true,\"byte_before\":\"{2}\"", "th"};
inline constexpr message repair_json_left{",\"repair\":\"left\",\"left_because\":\"{1}\"", "t"};
// left_because's names, from not_proved on.
inline constexpr const char* left_because_names[] = {"not_proved", "too_large", "disproved", "not_whole",
                                                     "headers_unchecked"};
inline constexpr char not_written_name[] = "not_written";
