// SPDX-License-Identifier: MIT
#include "name_escape.h"

#include <cstdint>

namespace {

bool is_c0_or_del(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// How many bytes of the control character that name[at] begins, in UTF-8:
// 0 when it begins none. `left` is the bytes from `at` on.
std::size_t utf8_control_at(const unsigned char* at, std::size_t left) {
  if (left >= 2 && at[0] == 0xC2 && at[1] >= 0x80 && at[1] <= 0x9F) return 2;  // U+0080 to U+009F
  if (left >= 2 && at[0] == 0xD8 && at[1] == 0x9C) return 2;                   // U+061C
  if (left < 3 || at[0] != 0xE2) return 0;
  if (at[1] == 0x80 && (at[2] == 0x8E || at[2] == 0x8F || (at[2] >= 0xAA && at[2] <= 0xAE))) return 3;
  if (at[1] == 0x81 && at[2] >= 0xA6 && at[2] <= 0xA9) return 3;  // U+2066 to U+2069
  return 0;
}

// The bytes of the control character (or plain byte) at name[at]: 0 for a
// byte that is no control.
std::size_t control_at(const unsigned char* at, std::size_t left, name_charset charset) {
  if (is_c0_or_del(at[0])) return 1;
  if (at[0] < 0x80) return 0;
  switch (charset) {
    case name_charset::latin1:
      return at[0] <= 0x9F ? 1 : 0;
    case name_charset::utf8:
      return utf8_control_at(at, left);
    case name_charset::code_page:
      return 0;
  }
  return 0;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

// The code point of the UTF-8 sequence of `size` bytes (2 or 3) at `at`.
std::uint32_t code_point(const unsigned char* at, std::size_t size) {
  if (size == 2) return (at[0] & 0x1FU) << 6 | (at[1] & 0x3FU);
  return (at[0] & 0x0FU) << 12 | (at[1] & 0x3FU) << 6 | (at[2] & 0x3FU);
}

void put_escape(std::string* out, const unsigned char* at, std::size_t size) {
  static constexpr char c_escapes[] = "abtnvfr";  // 0x07 to 0x0D
  if (size == 1 && at[0] >= 0x07 && at[0] <= 0x0D) {
    *out += '\\';
    *out += c_escapes[at[0] - 0x07];
  } else if (size == 1) {
    *out += "\\x";
    *out += hex_digits[at[0] >> 4];
    *out += hex_digits[at[0] & 0xF];
  } else {
    const std::uint32_t code = code_point(at, size);
    *out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) *out += hex_digits[(code >> shift) & 0xF];
  }
}

}  // namespace

bool has_control_character(const char* name, std::size_t size, name_charset charset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  for (std::size_t at = 0; at < size; ++at) {
    const unsigned char byte = bytes[at];
    // Printable ASCII, nearly every byte of a name, is passed at once.
    if (byte >= 0x20 && byte < 0x7F) continue;
    if (control_at(bytes + at, size - at, charset) != 0) return true;
  }
  return false;
}

std::string escaped_name(const char* name, std::size_t size, name_charset charset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  std::string out;
  out.reserve(size + size / 2);
  for (std::size_t at = 0; at < size;) {
    const std::size_t control = control_at(bytes + at, size - at, charset);
    if (control != 0) {
      put_escape(&out, bytes + at, control);
      at += control;
      continue;
    }
    if (bytes[at] == '\\') out += '\\';
    out += static_cast<char>(bytes[at]);
    ++at;
  }
  return out;
}
