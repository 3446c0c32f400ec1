// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
//                    the program's own (the system's reason for a failure);
//                    't' a short text of the program's own, cut after
//                    most_short_text bytes
//   {k|ONE|OTHER}  ONE when value k is 1, else OTHER; either may hold places
// A text holds no other braces or bars.
//
// A message is taken apart into its pieces when it is made, at compile time
// for the program's own, so that printing one copies its runs of text and
// formats its values, and reads no character twice. longest() gives, at
// compile time too, the most bytes a message can take: a buffer's room is
// worked out from the texts and never kept by hand. A message with a name or
// a text of unknown length has no such bound.

// One piece of a message: a run of its text, a value, or a choice by a
// value between the pieces that follow: `size` of them when it is 1, else
// the `other` after those.
struct message_piece {
  enum class kind : unsigned char { text, value, choice };
  kind what = kind::text;
  unsigned char index = 0;   // value, choice: which value
  char form = 0;             // value
  std::uint16_t offset = 0;  // text: where the run begins in the text
  std::uint16_t size = 0;    // text: its bytes; choice: the pieces of ONE
  std::uint16_t other = 0;   // choice: the pieces of OTHER
};

// Called only where a message is not well formed: at compile time, where
// every message of the programs is made, that is an error, since it is no
// constexpr function. At run time it does nothing.
void message_not_well_formed();

struct message {
  static constexpr std::size_t most_pieces = 24;

  const char* text = nullptr;
  const char* forms = "";
  std::array<message_piece, most_pieces> pieces{};
  std::size_t count = 0;
  bool well_formed = true;  // every place well formed, naming a value forms has; not too many pieces

  constexpr message(const char* message_text, const char* value_forms) : text(message_text), forms(value_forms) {
    if (text == nullptr) return;
    std::size_t at = 0;
    take_run(&at);
    if (text[at] != '\0') well_formed = false;
    // A message made at compile time that is not well formed fails there.
    if (!well_formed) message_not_well_formed();
  }

 private:
  constexpr std::size_t forms_size() const {
    std::size_t n = 0;
    while (forms[n] != '\0') ++n;
    return n;
  }
  constexpr bool add(const message_piece& piece) {
    if (count == most_pieces) {
      well_formed = false;
      return false;
    }
    pieces[count++] = piece;
    return true;
  }
  static constexpr bool ends_run(char c) { return c == '\0' || c == '|' || c == '}'; }

  // Takes the pieces up to the first '|' or '}' outside a place, or the
  // end; returns how many.
  constexpr std::size_t take_run(std::size_t* at) {
    const std::size_t first = count;
    while (well_formed && !ends_run(text[*at])) {
      if (text[*at] == '{') {
        take_place(at);
        continue;
      }
      const std::size_t run_start = *at;
      while (!ends_run(text[*at]) && text[*at] != '{') ++*at;
      add({message_piece::kind::text, 0, 0, static_cast<std::uint16_t>(run_start),
           static_cast<std::uint16_t>(*at - run_start), 0});
    }
    return count - first;
  }

  // Takes the place that begins at text[*at], '{': a value, or a choice
  // with the pieces of both its sides.
  constexpr void take_place(std::size_t* at) {
    std::size_t index = 0;
    const std::size_t digits = ++*at;
    for (; text[*at] >= '0' && text[*at] <= '9'; ++*at) index = index * 10 + static_cast<std::size_t>(text[*at] - '0');
    if (*at == digits || index == 0 || index > forms_size() || (text[*at] != '}' && text[*at] != '|')) {
      well_formed = false;
      return;
    }
    const auto value = static_cast<unsigned char>(index - 1);
    if (text[*at] == '}') {
      ++*at;
      add({message_piece::kind::value, value, forms[value], 0, 0, 0});
      return;
    }
    const std::size_t choice = count;
    if (!add({message_piece::kind::choice, value, 0, 0, 0, 0})) return;
    ++*at;
    const std::size_t one = take_run(at);
    if (text[*at] != '|') well_formed = false;
    if (!well_formed) return;
    ++*at;
    const std::size_t other = take_run(at);
    if (text[*at] != '}') well_formed = false;
    if (!well_formed) return;
    ++*at;
    pieces[choice].size = static_cast<std::uint16_t>(one);
    pieces[choice].other = static_cast<std::uint16_t>(other);
  }
};

// A value of a message: a number, or a name or text ('n', 's').
struct message_value {
  // cppcheck-suppress noExplicitConstructor ; values read as a list: {page, stored, computed}
  constexpr message_value(std::uint64_t n) : number(n) {}  // NOLINT(google-explicit-constructor)
  // cppcheck-suppress noExplicitConstructor
  constexpr message_value(const char* t) : text(t) {}  // NOLINT(google-explicit-constructor)
  std::uint64_t number = 0;
  const char* text = nullptr;
};

namespace message_detail {

inline constexpr std::size_t unbounded = SIZE_MAX / 4;
inline constexpr std::size_t most_short_text = 64;

constexpr std::size_t form_width(char form) {
  switch (form) {
    case 'u':
      return 20;
    case 'x':
      return 8;
    case 'h':
      return 2;
    case 't':
      return most_short_text;
    default:
      return unbounded;
  }
}

// The most bytes pieces `begin` to `end` of `m` can give.
constexpr std::size_t longest_of(const message& m, std::size_t begin, std::size_t end) {
  std::size_t total = 0;
  for (std::size_t i = begin; i < end;) {
    const message_piece& p = m.pieces[i];
    switch (p.what) {
      case message_piece::kind::text:
        total += p.size;
        ++i;
        break;
      case message_piece::kind::value:
        total += form_width(p.form);
        ++i;
        break;
      case message_piece::kind::choice:
        total +=
            std::max(longest_of(m, i + 1, i + 1 + p.size), longest_of(m, i + 1 + p.size, i + 1 + p.size + p.other));
        i += 1 + p.size + p.other;
        break;
    }
  }
  return std::min(total, unbounded);
}

constexpr std::size_t length(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// "00" to "FF", each byte's two hex digits.
inline constexpr std::array<char, 512> hex_pairs = [] {
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = "0123456789ABCDEF"[i >> 4];
    pairs[2 * i + 1] = "0123456789ABCDEF"[i & 0xF];
  }
  return pairs;
}();

// "00" to "99", two decimal digits at a time.
inline constexpr std::array<char, 200> decimal_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Puts the decimal digits of `number` so that they end at `end`; returns
// where they begin. Four digits go at a time, their two pairs apart, so that
// each division waits on the one before once in four digits, not in two;
// and the divisions are of 32 bits once the number fits in them.
inline char* decimal_before(char* end, std::uint64_t number) {
  const auto put_pair = [](char* at, std::uint32_t pair) { std::copy_n(&decimal_pairs[std::size_t{2} * pair], 2, at); };
  const auto put_four = [&end, put_pair](std::uint32_t four) {
    end -= 4;
    put_pair(end, four / 100);
    put_pair(end + 2, four % 100);
  };
  for (; number > 0xFFFFFFFFu; number /= 10000) put_four(static_cast<std::uint32_t>(number % 10000));
  auto n = static_cast<std::uint32_t>(number);
  for (; n >= 10000; n /= 10000) put_four(n % 10000);
  if (n >= 100) {
    end -= 2;
    put_pair(end, n % 100);
    n /= 100;
  }
  if (n >= 10) {
    end -= 2;
    put_pair(end, n);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

template <class Sink>
void put_value(Sink& sink, char form, const message_value& value) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* at = end;
  switch (form) {
    case 'u':
      at = decimal_before(end, value.number);
      break;
    case 'x':
      for (int shift = 0; shift < 32; shift += 8) {
        at -= 2;
        std::copy_n(&hex_pairs[2 * ((value.number >> shift) & 0xFF)], 2, at);
      }
      break;
    case 'h':
      at -= 2;
      std::copy_n(&hex_pairs[2 * (value.number & 0xFF)], 2, at);
      break;
    case 'n':
      sink.name(value.text);
      return;
    case 't':
      sink.text(value.text, std::min(length(value.text), most_short_text));
      return;
    default:
      sink.text(value.text, length(value.text));
      return;
  }
  sink.text(at, static_cast<std::size_t>(end - at));
}

template <class Sink>
void format_pieces(Sink& sink, const message& m, const message_value* values, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end;) {
    const message_piece& p = m.pieces[i];
    switch (p.what) {
      case message_piece::kind::text:
        sink.text(m.text + p.offset, p.size);
        ++i;
        break;
      case message_piece::kind::value:
        put_value(sink, p.form, values[p.index]);
        ++i;
        break;
      case message_piece::kind::choice:
        if (values[p.index].number == 1) {
          format_pieces(sink, m, values, i + 1, i + 1 + p.size);
        } else {
          format_pieces(sink, m, values, i + 1 + p.size, i + 1 + p.size + p.other);
        }
        i += 1 + p.size + p.other;
        break;
    }
  }
}

// Bytes copied as a line is made: most pieces and values are short, and go
// in two moves of 4, 8 or 16 bytes that overlap, with no call; the longer
// texts of a page's line in moves of 32, the last overlapping. Every move
// lies within the `size` bytes; GCC, inlining this for a short text whose
// size it does not follow, warns of the longer moves all the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
inline char* copy_bytes(char* to, const char* from, std::size_t size) {
  if (size > 128) return std::copy_n(from, size, to);
  if (size > 32) {
    for (std::size_t i = 0; i + 32 < size; i += 32) std::memcpy(to + i, from + i, 32);
    std::memcpy(to + size - 32, from + size - 32, 32);
  } else if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  }
  return to + size;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// How many decimal digits `number` takes: bit_width(n) * log10(2) (1233 /
// 4096, a little above it) tells within one, the powers of ten the rest. 0
// takes one, as 1 does.
inline constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();
constexpr std::size_t decimal_size(std::uint64_t number) {
  const std::uint64_t n = number | 1;
  const std::size_t guess = static_cast<std::size_t>(std::bit_width(n)) * 1233 >> 12;
  return guess + (n >= powers_of_ten[guess] ? 1 : 0);
}

// A value put straight into a buffer that has room for it.
inline char* put_value_at(char* at, char form, const message_value& value) {
  switch (form) {
    case 'u': {
      char* const end = at + decimal_size(value.number);
      decimal_before(end, value.number);
      return end;
    }
    case 'x':
      for (std::size_t i = 0; i < 4; ++i)
        std::copy_n(&hex_pairs[2 * ((value.number >> (24 - 8 * i)) & 0xFF)], 2, at + 2 * i);
      return at + 8;
    case 'h':
      return std::copy_n(&hex_pairs[2 * (value.number & 0xFF)], 2, at);
    case 't':
      return copy_bytes(at, value.text, std::min(length(value.text), most_short_text));
    default:
      return copy_bytes(at, value.text, length(value.text));
  }
}

// Pieces `begin` to `end` of `m` put into a buffer that has room for them.
inline char* put_pieces(char* at, const message& m, const message_value* values, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end;) {
    const message_piece& p = m.pieces[i];
    switch (p.what) {
      case message_piece::kind::text:
        at = copy_bytes(at, m.text + p.offset, p.size);
        ++i;
        break;
      case message_piece::kind::value:
        at = put_value_at(at, p.form, values[p.index]);
        ++i;
        break;
      case message_piece::kind::choice:
        if (values[p.index].number == 1) {
          at = put_pieces(at, m, values, i + 1, i + 1 + p.size);
        } else {
          at = put_pieces(at, m, values, i + 1 + p.size, i + 1 + p.size + p.other);
        }
        i += 1 + p.size + p.other;
        break;
    }
  }
  return at;
}

}  // namespace message_detail

// The most bytes `m` can take; beyond any buffer's size when it has a name
// or a text.
constexpr std::size_t longest(const message& m) { return message_detail::longest_of(m, 0, m.count); }

constexpr bool bounded(const message& m) { return longest(m) < message_detail::unbounded; }

// Formats `m` with `values` into `sink`, which takes the program's own bytes
// with text(bytes, size) and a name with name(bytes).
template <class Sink>
void format_message(Sink& sink, const message& m, std::initializer_list<message_value> values) {
  message_detail::format_pieces(sink, m, values.begin(), 0, m.count);
}

// Formats a bounded message into `at`, which has room for longest(m) bytes;
// returns where the next goes.
inline char* put_message(char* at, const message& m, std::initializer_list<message_value> values) {
  return message_detail::put_pieces(at, m, values.begin(), 0, m.count);
}
