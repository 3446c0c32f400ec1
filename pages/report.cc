// SPDX-License-Identifier: MIT
#include "report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

// Standard output is buffered here, not in the C library: a buffer the
// program holds itself is one it can drop (mute_report) on every platform,
// and one large enough that a run over thousands of files makes few calls.
// A terminal gets each piece at once, as a line-buffered stream would.
// Standard error, and any other stream (the tests'), is written through.

namespace {

constexpr std::size_t buffer_size = std::size_t{64} * 1024;

struct output_buffer {
  bool set_up = false;
  bool terminal = false;
  bool muted = false;
  int error = 0;  // why writing failed (errno), 0 while it has not
  std::size_t used = 0;
  char bytes[buffer_size];
};
output_buffer output;

// The stream other than standard output whose writing failed last, and why.
// A stream's error flag says whether it failed; this keeps the reason, which
// only errno gives, and only right after the failed call.
std::FILE* failed_stream = nullptr;
int failed_errno = 0;

bool stderr_muted = false;
bool in_utf8 = false;
language report_words = language::german;

// Whether names to standard output and error are shown escaped, and in
// which charset.
struct name_showing {
  bool escaped = false;
  name_charset charset = name_charset::latin1;
};
name_showing stdout_names;
name_showing stderr_names;

name_showing* names_of(const std::FILE* out) {
  if (out == stdout) return &stdout_names;
  if (out == stderr) return &stderr_names;
  return nullptr;
}

// Whether `name` (`size` bytes) goes to `out` escaped.
bool to_escape(const std::FILE* out, const char* name, std::size_t size) {
  const name_showing* const names = names_of(out);
  return names != nullptr && names->escaped && has_control_character(name, size, names->charset);
}

int reason() { return errno != 0 ? errno : EIO; }

// Standard output, unbuffered in the C library from its first use on.
void set_up_output() {
  if (output.set_up) return;
  output.set_up = true;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  output.terminal = isatty(fileno(stdout)) != 0;
}

void write_out() {
  if (output.used == 0) return;
  errno = 0;
  if (output.error == 0 && std::fwrite(output.bytes, 1, output.used, stdout) != output.used) output.error = reason();
  output.used = 0;
}

void append(const char* text, std::size_t size) {
  while (size > 0) {
    if (output.used == buffer_size) write_out();
    const std::size_t part = std::min(size, buffer_size - output.used);
    std::memcpy(output.bytes + output.used, text, part);
    output.used += part;
    text += part;
    size -= part;
  }
}

void write_through(std::FILE* out, const char* text, std::size_t size) {
  if (std::ferror(out) != 0) return;
  errno = 0;
  if (std::fwrite(text, 1, size, out) != size) {
    failed_stream = out;
    failed_errno = reason();
  }
}

// Writes `size` bytes of `text` to `out` as they are.
void write_bytes(std::FILE* out, const char* text, std::size_t size) {
  if (size == 0 || report_muted(out)) return;
  if (out != stdout) {
    write_through(out, text, size);
    return;
  }
  set_up_output();
  if (output.error != 0) return;
  append(text, size);
  if (output.terminal) write_out();
}

std::uint64_t word_at(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Where the first byte beyond ASCII lies in text[from, size), or `size`:
// 32 bytes at a time, as a page's lines are nearly all ASCII, then eight.
std::size_t beyond_ascii(const char* text, std::size_t from, std::size_t size) {
  constexpr std::uint64_t high_bits = 0x8080808080808080;
  for (; size - from >= 32; from += 32) {
    const char* const p = text + from;
    if (((word_at(p) | word_at(p + 8) | word_at(p + 16) | word_at(p + 24)) & high_bits) != 0) break;
  }
  for (std::uint64_t word = 0; size - from >= sizeof word; from += sizeof word) {
    std::memcpy(&word, text + from, sizeof word);
    if ((word & high_bits) != 0) break;
  }
  while (from < size && static_cast<unsigned char>(text[from]) < 0x80) ++from;
  return from;
}

}  // namespace

void print_report(std::FILE* out, const char* text, std::size_t size) {
  if (!in_utf8) {
    write_bytes(out, text, size);
    return;
  }
  // The runs of ASCII as they are, each other byte as its two in UTF-8.
  for (std::size_t from = 0;;) {
    const std::size_t at = beyond_ascii(text, from, size);
    write_bytes(out, text + from, at - from);
    if (at == size) return;
    const auto byte = static_cast<unsigned char>(text[at]);
    const char pair[2] = {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
    write_bytes(out, pair, 2);
    from = at + 1;
  }
}

void print_report(std::FILE* out, const char* text) { print_report(out, text, std::strlen(text)); }

void print_name(std::FILE* out, const char* name) {
  const std::size_t size = std::strlen(name);
  if (!to_escape(out, name, size)) {
    write_bytes(out, name, size);
    return;
  }
  const std::string shown = escaped_name(name, size, names_of(out)->charset);
  write_bytes(out, shown.data(), shown.size());
}

void print_bytes(std::FILE* out, const char* bytes, std::size_t size) { write_bytes(out, bytes, size); }

void show_names_escaped(std::FILE* out, name_charset charset) {
  name_showing* const names = names_of(out);
  if (names != nullptr) *names = {true, charset};
}

std::string name_as_printed(std::FILE* out, const char* name) {
  const std::size_t size = std::strlen(name);
  return to_escape(out, name, size) ? escaped_name(name, size, names_of(out)->charset) : std::string(name, size);
}

void report_in_utf8() { in_utf8 = true; }

void flush_report(std::FILE* out) {
  if (report_muted(out)) return;
  if (out == stdout) {
    set_up_output();
    write_out();
    return;
  }
  errno = 0;
  if (std::ferror(out) == 0 && std::fflush(out) != 0) {
    failed_stream = out;
    failed_errno = reason();
  }
}

int report_error(std::FILE* out) {
  if (out == stdout) return output.error;
  if (std::ferror(out) == 0) return 0;
  return out == failed_stream ? failed_errno : EIO;
}

void mute_report(const std::FILE* out) {
  if (out == stdout) {
    output.muted = true;
    output.used = 0;  // dropped, never written
  } else if (out == stderr) {
    stderr_muted = true;  // standard error holds nothing unwritten
  }
}

bool report_muted(const std::FILE* out) { return (out == stdout && output.muted) || (out == stderr && stderr_muted); }

void print_message(std::FILE* out, const message& m, std::initializer_list<message_value> values) {
  struct report_sink {
    std::FILE* out;
    void text(const char* bytes, std::size_t size) const { print_report(out, bytes, size); }
    void name(const char* bytes) const { print_name(out, bytes); }
  } sink{out};
  format_message(sink, m, values);
}

void print_message(std::FILE* out, const texts& t, std::initializer_list<message_value> values) {
  print_message(out, t[report_words], values);
}

void report_in_language(language l) { report_words = l; }
language report_language() { return report_words; }

void message_not_well_formed() {}
