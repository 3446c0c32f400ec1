// SPDX-License-Identifier: MIT
// Reads and writes at an offset through the stream's descriptor, with pread
// and pwrite, which leave the stream's position alone.
#include <unistd.h>

#include <cerrno>

#include "stream_io_platform.h"

// On a 32-bit system off_t has 32 bits unless the build asks for 64 with
// _FILE_OFFSET_BITS=64 (CMakeLists.txt does): pages past 2 GiB would be read
// and written at wrapped offsets.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

bool seek_stream(std::FILE* file, std::int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool read_descriptor_at(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size, std::size_t* got,
                        bool* failed) {
  const int fd = fileno(file);
  if (fd < 0) return false;
  *got = 0;
  while (*got < size) {
    const ssize_t n = pread(fd, buffer + *got, size - *got, static_cast<off_t>(offset) + static_cast<off_t>(*got));
    if (n > 0) {
      *got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      *failed = true;
      break;
    }
  }
  return true;
}

bool write_descriptor_at(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
                         std::size_t* touched, bool* written) {
  const int fd = fileno(file);
  if (fd < 0) return false;
  std::size_t put = 0;
  *written = true;
  while (put < size) {
    const ssize_t n = pwrite(fd, bytes + put, size - put, static_cast<off_t>(offset) + static_cast<off_t>(put));
    if (n > 0) {
      put += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      *written = false;
      break;
    }
  }
  *touched = put;
  return true;
}
