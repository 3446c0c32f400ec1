// SPDX-License-Identifier: MIT
#include "stream_io.h"

#include <cerrno>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define BRENDLUM_HAVE_PREAD 1
// On a 32-bit system off_t has 32 bits unless the build asks for 64 with
// _FILE_OFFSET_BITS=64 (CMakeLists.txt does): pages past 2 GiB would be read
// and written at wrapped offsets.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");
#endif

namespace {

// Takes the offset in 64 bits on both branches. Plain fseek takes a long, which has 32 bits on
// Windows and cannot reach past 2 GiB.
bool seek_to(std::FILE* file, std::int64_t offset) {
#if defined(_WIN32)
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

#if BRENDLUM_HAVE_PREAD
int descriptor_of(std::FILE* file) { return fileno(file); }
#endif

}  // namespace

// With a descriptor, pread reads at the given offset without moving the file position or going
// through the stream's buffer. A short count with `*failed` false means the file ended; after an
// error, the bytes got before it are still counted.
std::size_t read_at(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size, bool* failed) {
  *failed = false;
#if BRENDLUM_HAVE_PREAD
  if (const int fd = descriptor_of(file); fd >= 0) {
    std::size_t got = 0;
    while (got < size) {
      // A short read is carried on where it stopped: 20 of 50 bytes got at offset 100 leave 30 to
      // read at 120.
      const ssize_t n = pread(fd, buffer + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        *failed = true;
        break;
      }
    }
    return got;
  }
#endif
  if (!seek_to(file, offset)) {
    *failed = true;
    return 0;
  }
  const std::size_t got = std::fread(buffer, 1, size, file);
  // A short count alone may just be the end of the file, so the error flag decides, and it must be
  // asked before clearerr wipes it.
  if (got < size) *failed = std::ferror(file) != 0;
  std::clearerr(file);
  return got;
}

// `*touched` bounds how many bytes may have changed in the file, also on failure. The pwrite loop
// counts them exactly; the stream path reports the full size, even when the seek fails.
bool write_at(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
              std::size_t* touched) {
#if BRENDLUM_HAVE_PREAD
  if (const int fd = descriptor_of(file); fd >= 0) {
    std::size_t put = 0;
    while (put < size) {
      const ssize_t n = pwrite(fd, bytes + put, size - put, static_cast<off_t>(offset) + static_cast<off_t>(put));
      if (n > 0) {
        put += static_cast<std::size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        *touched = put;
        return false;
      }
    }
    *touched = put;
    return true;
  }
#endif
  *touched = size;
  // An error flag left from earlier would make the ferror test below fail a good write.
  std::clearerr(file);
  if (!seek_to(file, offset)) return false;
  // Some streams count a failed write as done and only set the error flag.
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  std::clearerr(file);
  return written && flushed;
}
