// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "message.h"

// The languages brendlum-check speaks, all built in: a text of the
// programs is a row with one column for each, so that a language more is a
// value here and a column more in each row, with no catalogue to install.
// German is the first: brendlum speaks nothing else, and brendlum-check
// speaks it unless the locale asks for English (user_language.h).
enum class language : unsigned char { german, english };
inline constexpr std::size_t languages = 2;

constexpr std::size_t index_of(language l) { return static_cast<std::size_t>(l); }

// One message in every language, with the same values and forms in each.
struct texts {
  std::array<message, languages> in;

  constexpr texts(const char* forms, const char* german, const char* english)
      : in{message{german, forms}, message{english, forms}} {}

  constexpr const message& operator[](language l) const { return in[index_of(l)]; }
};

// A text without places, or a printf format, in every language.
using plain_texts = std::array<const char*, languages>;
// cppcheck-suppress CastIntegerToAddressAtReturn ; the element is the pointer, no integer
constexpr const char* in_language(const plain_texts& t, language l) { return t[index_of(l)]; }

inline constexpr texts no_texts{"", nullptr, nullptr};

// The most bytes a message takes in any language: a buffer's room holds the
// longest of them.
constexpr std::size_t longest(const texts& t) {
  std::size_t most = 0;
  for (const message& m : t.in) most = std::max(most, longest(m));
  return most;
}

namespace language_detail {
// The values a message names, as bits: 1 << (k - 1) for value k.
constexpr unsigned long long values_named(const message& m) {
  unsigned long long named = 0;
  for (std::size_t i = 0; i < m.count; ++i)
    if (m.pieces[i].what != message_piece::kind::text) named |= 1ULL << m.pieces[i].index;
  return named;
}
}  // namespace language_detail

// Whether every language has the message, well formed, naming the same
// values; or none has it.
constexpr bool same_in_every_language(const texts& t) {
  const bool present = t.in[0].text != nullptr;
  for (const message& m : t.in) {
    if ((m.text != nullptr) != present) return false;
    if (!present) continue;
    if (!m.well_formed) return false;
    if (language_detail::values_named(m) != language_detail::values_named(t.in[0])) return false;
  }
  return true;
}

// How a walk says what it finds: the language of its lines, or, for a
// look, a JSON object for each finding (finding_json.h), each after a comma
// but the first, in place of the lines: the members of a file's
// "findings" array, which the caller opens and closes.
struct walk_words {
  language lang = language::german;
  bool json = false;
};
