// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

// A name shown on a terminal. A file's name may hold bytes that a terminal
// takes as commands, not as characters: a line break, an escape sequence
// that hides the text after it (ESC [8m) or moves the cursor, a character
// that turns the text around it right to left. Such a name could make a
// damaged file's lines look like another's. On a terminal a name that holds
// one is shown escaped, as C and the shell's $'...' write such characters:
//
//   \a \b \t \n \v \f \r   for 0x07 to 0x0D
//   \xHH                   for any other byte below 0x20, for DEL (0x7F),
//                          and for a C1 control of a single-byte charset
//   \uHHHH                 for a C1 control (U+0080 to U+009F) or a
//                          bidirectional control in UTF-8
//   \\                     for a backslash, so that the escaped name reads
//                          back as one
//
// Every other byte of it stays as it is. A name that holds none of them is
// shown as it is, backslashes and all.

// What the bytes of a name beyond ASCII are on the user's terminal.
enum class name_charset : unsigned char {
  latin1,     // single bytes of ISO 8859-1 and its kin: 0x80 to 0x9F are the C1 controls
  utf8,       // UTF-8: the C1 controls are U+0080 to U+009F, and the bidirectional controls
              // U+061C, U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069 count too
  code_page,  // bytes from 0x80 on are characters or parts of them: a Windows code page (1252,
              // 932), or a Linux charset of many bytes a character (EUC-JP, GB18030)
};

// Whether name[0, size) holds a control character of `charset` (above).
bool has_control_character(const char* name, std::size_t size, name_charset charset);

// name[0, size) escaped (above), for a name that has_control_character
// says holds one.
std::string escaped_name(const char* name, std::size_t size, name_charset charset);
