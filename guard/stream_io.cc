// SPDX-License-Identifier: MIT
#include "stream_io.h"

#include "stream_io_platform.h"

// Both directions try the descriptor first and fall back to positioning the stream and using
// stdio, while replacing is a write whose touched count says how much to undo.
std::size_t read_at(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size, bool* failed) {
  *failed = false;
  std::size_t got = 0;
  if (read_descriptor_at(file, offset, buffer, size, &got, failed)) return got;
  if (!seek_stream(file, offset)) {
    *failed = true;
    return 0;
  }
  got = std::fread(buffer, 1, size, file);
  if (got < size) *failed = std::ferror(file) != 0;
  // Cleared only after ferror() has been asked, so that an end or error met here does not linger
  // on the stream.
  std::clearerr(file);
  return got;
}

bool write_at(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
              std::size_t* touched) {
  bool written = false;
  if (write_descriptor_at(file, offset, bytes, size, touched, &written)) return written;
  *touched = size;
  // An error flag left from earlier would make the ferror() check below fail a good write.
  std::clearerr(file);
  if (!seek_stream(file, offset)) return false;
  // Some streams count a failed write as done and only set the error flag.
  written = std::fwrite(bytes, 1, size, file) == size;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  std::clearerr(file);
  return written && flushed;
}

bool replace_at(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* bytes,
                std::size_t size) {
  std::size_t touched = 0;
  if (write_at(file, offset, bytes, size, &touched)) return true;
  std::size_t ignored = 0;
  // If 2 of 4 bytes went in, only those 2 get their old values back.
  if (touched > 0) write_at(file, offset, old, touched, &ignored);
  return false;
}
