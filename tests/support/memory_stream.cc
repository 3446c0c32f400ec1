// SPDX-License-Identifier: MIT
#include "memory_stream.h"

#include <algorithm>
#include <cerrno>

namespace {

// Backs a stdio stream with the string in a memory_file, which reaches each callback as its
// cookie. Reads, writes and seeks share `position`: the first two move it on by what they
// transferred, a seek replaces it. The failure fields are looked up on each call, so a test may
// change them while the stream is open.
ssize_t memory_read(void* cookie, char* buf, std::size_t size) {
  auto* f = static_cast<memory_file*>(cookie);
  // With 10 bytes and reads_fail_at 4, the first read brings at most 4 bytes and a read at 4
  // fails. With reads_fail_at left at npos, a read at 10 returns 0, the end of the file.
  const std::size_t limit = std::min(f->bytes.size(), f->reads_fail_at);
  if (f->position >= limit) {
    if (f->position < f->reads_fail_at) return 0;
    errno = EIO;
    return -1;
  }
  const std::size_t n = std::min(size, limit - f->position);
  std::copy_n(f->bytes.data() + f->position, n, buf);
  f->position += n;
  return static_cast<ssize_t>(n);
}

ssize_t memory_write(void* cookie, const char* buf, std::size_t size) {
  auto* f = static_cast<memory_file*>(cookie);
  if (f->writes_to_fail != 0) {
    if (f->writes_to_fail > 0) --f->writes_to_fail;
    errno = ENOSPC;
    return -1;
  }
  // Only a write past the end grows the string; a gap left by an earlier seek fills with zero
  // bytes.
  if (f->position + size > f->bytes.size()) f->bytes.resize(f->position + size);
  std::copy_n(buf, size, f->bytes.data() + f->position);
  f->position += size;
  return static_cast<ssize_t>(size);
}

int memory_seek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<memory_file*>(cookie);
  const off64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off64_t>(f->position)
                                            : static_cast<off64_t>(f->bytes.size());
  const off64_t target = base + *offset;
  if (target < 0 || static_cast<std::size_t>(target) == f->seeks_fail_at) {
    errno = EINVAL;
    return -1;
  }
  f->position = static_cast<std::size_t>(target);
  *offset = target;
  return 0;
}

}  // namespace

std::FILE* open_memory_file(memory_file& file) {
  return fopencookie(&file, "rb+", {memory_read, memory_write, memory_seek, nullptr});
}
