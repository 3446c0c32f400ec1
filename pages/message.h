// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// A message is one whole text with numbered places for its values, and a
// form for each value. The walk and the programs print every line of theirs
// through format_message(), so that a line is one text to read, translate or
// check, never pieces glued in code.
//
// The places in a text:
//   {k}            value k (1 for the first), in the form forms[k - 1] gives:
//                    'u' decimal, 'x' eight upper-case hex digits, 'h' two;
//                    'n' a name, printed as the bytes it is; 's' a text of
//                    the program's own (the system's reason for a failure)
//   {k|ONE|OTHER}  ONE when value k is 1, else OTHER; either may hold places
// A text holds no other braces or bars.
//
// longest() gives, at compile time, the most bytes a message can take, so
// that a buffer's room is computed from the texts and never kept by hand; a
// message with a name or text of unknown length has no such bound.

struct message {
  const char* text;
  const char* forms;  // one letter a value, as above
};

// A value of a message: a number, or a name or text ('n', 's').
struct message_value {
  constexpr message_value(std::uint64_t n) : number(n) {}  // NOLINT(google-explicit-constructor): values read as a list
  constexpr message_value(const char* t) : text(t) {}      // NOLINT(google-explicit-constructor)
  std::uint64_t number = 0;
  const char* text = nullptr;
};

namespace message_detail {

inline constexpr std::size_t unbounded = SIZE_MAX / 4;

constexpr std::size_t form_width(char form) {
  switch (form) {
    case 'u':
      return 20;
    case 'x':
      return 8;
    case 'h':
      return 2;
    default:
      return unbounded;
  }
}

// The index k - 1 of the place that begins at text[at] ('{'), and where its
// digits end.
constexpr std::size_t place_index(const char* text, std::size_t* at) {
  std::size_t index = 0;
  for (++*at; text[*at] >= '0' && text[*at] <= '9'; ++*at)
    index = index * 10 + static_cast<std::size_t>(text[*at] - '0');
  return index - 1;
}

// The most bytes the text from `at` to the first '|' or '}' outside a place
// (or its end) can give; `at` ends there.
constexpr std::size_t longest_run(const message& m, std::size_t* at) {
  std::size_t total = 0;
  const char* const t = m.text;
  while (t[*at] != '\0' && t[*at] != '|' && t[*at] != '}') {
    if (t[*at] != '{') {
      ++total;
      ++*at;
      continue;
    }
    const std::size_t index = place_index(t, at);
    if (t[*at] == '}') {
      total += form_width(m.forms[index]);
      ++*at;
      continue;
    }
    ++*at;  // '|'
    const std::size_t one = longest_run(m, at);
    ++*at;  // '|'
    const std::size_t other = longest_run(m, at);
    ++*at;  // '}'
    total += std::max(one, other);
  }
  return std::min(total, unbounded);
}

// Whether every place of the text is well formed and names a value that
// `forms` has.
constexpr bool run_well_formed(const message& m, std::size_t forms, std::size_t* at, bool inner) {
  const char* const t = m.text;
  while (t[*at] != '\0' && t[*at] != '|' && t[*at] != '}') {
    if (t[*at] != '{') {
      ++*at;
      continue;
    }
    const std::size_t start = *at + 1;
    const std::size_t index = place_index(t, at);
    if (*at == start || index >= forms) return false;
    if (t[*at] == '}') {
      ++*at;
      continue;
    }
    if (t[*at] != '|') return false;
    ++*at;
    if (!run_well_formed(m, forms, at, true) || t[*at] != '|') return false;
    ++*at;
    if (!run_well_formed(m, forms, at, true) || t[*at] != '}') return false;
    ++*at;
  }
  return inner || t[*at] == '\0';
}

constexpr std::size_t length(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

}  // namespace message_detail

constexpr bool well_formed(const message& m) {
  std::size_t at = 0;
  return message_detail::run_well_formed(m, message_detail::length(m.forms), &at, false);
}

// The most bytes `m` can take; beyond any buffer's size when it has a name
// or a text.
constexpr std::size_t longest(const message& m) {
  std::size_t at = 0;
  return message_detail::longest_run(m, &at);
}

constexpr bool bounded(const message& m) { return longest(m) < message_detail::unbounded; }

// Formats `m` with `values` into `sink`, which takes the program's own bytes
// with text(bytes, size) and a name with name(bytes).
template <class Sink>
void format_message(Sink& sink, const message& m, std::initializer_list<message_value> values);

// Formats a bounded message into `at`, which has room for longest(m) bytes;
// returns where the next goes.
char* put_message(char* at, const message& m, std::initializer_list<message_value> values);

// ---

namespace message_detail {

template <class Sink>
void put_value(Sink& sink, char form, const message_value& value) {
  char digits[20];
  std::size_t n = 0;
  switch (form) {
    case 'u': {
      std::uint64_t number = value.number;
      char reversed[20];
      do {
        reversed[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
      } while (number != 0);
      std::reverse_copy(reversed, reversed + n, digits);
      break;
    }
    case 'x':
    case 'h':
      for (int shift = form == 'x' ? 28 : 4; shift >= 0; shift -= 4)
        digits[n++] = "0123456789ABCDEF"[(value.number >> shift) & 0xF];
      break;
    case 'n':
      sink.name(value.text);
      return;
    default:
      sink.text(value.text, length(value.text));
      return;
  }
  sink.text(digits, n);
}

// Formats the text from `at` to the first '|' or '}' outside a place, when
// `shown`; else only passes over it.
template <class Sink>
void format_run(Sink& sink, const message& m, const message_value* values, std::size_t* at, bool shown) {
  const char* const t = m.text;
  while (t[*at] != '\0' && t[*at] != '|' && t[*at] != '}') {
    if (t[*at] != '{') {
      const std::size_t start = *at;
      while (t[*at] != '\0' && t[*at] != '{' && t[*at] != '|' && t[*at] != '}') ++*at;
      if (shown) sink.text(t + start, *at - start);
      continue;
    }
    const std::size_t index = place_index(t, at);
    if (t[*at] == '}') {
      if (shown) put_value(sink, m.forms[index], values[index]);
      ++*at;
      continue;
    }
    const bool one = values[index].number == 1;
    ++*at;
    format_run(sink, m, values, at, shown && one);
    ++*at;
    format_run(sink, m, values, at, shown && !one);
    ++*at;
  }
}

struct buffer_sink {
  char* at;
  void text(const char* bytes, std::size_t size) { at = std::copy_n(bytes, size, at); }
  void name(const char* bytes) { text(bytes, length(bytes)); }
};

}  // namespace message_detail

template <class Sink>
void format_message(Sink& sink, const message& m, std::initializer_list<message_value> values) {
  std::size_t at = 0;
  message_detail::format_run(sink, m, values.begin(), &at, true);
}

inline char* put_message(char* at, const message& m, std::initializer_list<message_value> values) {
  message_detail::buffer_sink sink{at};
  format_message(sink, m, values);
  return sink.at;
}
