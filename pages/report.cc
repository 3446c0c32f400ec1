// SPDX-License-Identifier: MIT
#include "report.h"

#include <cerrno>
#include <cstring>

#if defined(__has_include)
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#define BRENDLUM_HAVE_FPURGE 1
#endif
#endif

namespace {

// The stream whose writing failed last, and why. A stream's error flag says
// whether it failed; this keeps the reason, which only errno gives, and only
// right after the failed call.
std::FILE* failed_stream = nullptr;
int failed_errno = 0;

// Standard output and error are all that are ever muted.
std::FILE* muted[2] = {nullptr, nullptr};

bool in_utf8 = false;

void note_failure(std::FILE* out) {
  failed_stream = out;
  failed_errno = errno != 0 ? errno : EIO;
}

void write_bytes(std::FILE* out, const char* text, std::size_t size) {
  if (size == 0 || std::ferror(out) != 0 || report_muted(out)) return;
  errno = 0;
  if (std::fwrite(text, 1, size, out) != size) note_failure(out);
}

}  // namespace

void print_report(std::FILE* out, const char* text, std::size_t size) {
  if (!in_utf8) {
    write_bytes(out, text, size);
    return;
  }
  // The runs of ASCII as they are, each other byte as its two in UTF-8.
  std::size_t from = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) continue;
    write_bytes(out, text + from, i - from);
    const char pair[2] = {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
    write_bytes(out, pair, 2);
    from = i + 1;
  }
  write_bytes(out, text + from, size - from);
}

void print_report(std::FILE* out, const char* text) { print_report(out, text, std::strlen(text)); }

void print_name(std::FILE* out, const char* name) { write_bytes(out, name, std::strlen(name)); }

void report_in_utf8() { in_utf8 = true; }

void flush_report(std::FILE* out) {
  if (std::ferror(out) != 0 || report_muted(out)) return;
  errno = 0;
  if (std::fflush(out) != 0) note_failure(out);
}

int report_error(std::FILE* out) {
  if (std::ferror(out) == 0) return 0;
  return out == failed_stream ? failed_errno : EIO;
}

void mute_report(std::FILE* out) {
  if (report_muted(out)) return;
  std::FILE*& slot = muted[0] == nullptr ? muted[0] : muted[1];
  slot = out;
#if BRENDLUM_HAVE_FPURGE
  __fpurge(out);
#endif
}

bool report_muted(const std::FILE* out) { return out == muted[0] || out == muted[1]; }
