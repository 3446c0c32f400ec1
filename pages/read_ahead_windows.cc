// SPDX-License-Identifier: MIT
// Reading beside checking on Windows: none. The MinGW-w64 build's thread
// model (win32) has no std::thread, so the walk reads alone there
// (read_ahead.h); a read asked for is made at once.
#include "read_ahead.h"
#include "stream_io.h"

namespace {

std::size_t got = 0;
bool read_failed = false;

}  // namespace

bool can_read_ahead(std::FILE* /*file*/) { return false; }

void read_ahead(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size) {
  got = read_at(file, offset, buffer, size, &read_failed);
}

std::size_t take_read_ahead(bool* failed) {
  *failed = read_failed;
  return got;
}
