// SPDX-License-Identifier: MIT
#include "finding_json.h"

#include <cstdint>

namespace {
char* put_byte(char* at, char byte) {
  *at = byte;
  return at + 1;
}
}  // namespace

char* put_finding_json(char* at, finding kind, const finding_place& place,
                       std::initializer_list<message_value> values) {
  using namespace finding_json_detail;
  const finding_row& row = row_of(kind);
  at = put_byte(at, '{');
  if (is_reason(kind)) {
    // A reason's values begin with the page's number and its two checksums.
    const message_value* const value = values.begin();
    // The last value picks a word from {5|true|false}: 1 gives true, 0 gives false.
    at = put_message(at, wrong_page_head,
                     {place.page, place.offset, value[1], value[2], std::uint64_t{safe_to_correct(kind) ? 1U : 0U}});
    at = put_byte(at, '{');
    // The row's members bring their own leading comma or are empty, so they follow the name
    // directly. They take the whole list: sequence_number's {4} is the value after the page and
    // both checksums.
    at = put_message(at, reason_head, {row.name});
    at = put_message(at, row.json, values);
    at = put_byte(at, '}');
  } else {
    at = put_message(at, head, {row.name, place.page, place.offset});
    // No page number and checksums lead these values: a hole's bytes are {2}.
    at = put_message(at, row.json, values);
  }
  return put_byte(at, '}');
}
