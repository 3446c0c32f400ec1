// SPDX-License-Identifier: MIT
#include "block_reader.h"

#include <algorithm>
#include <cstring>

#include "stream_io.h"

void read_block(block_reader* r) {
  if (r->capacity - r->end < r->block_size) {
    std::memmove(r->buffer, r->buffer + r->begin, in_hand(*r));
    r->offset += static_cast<std::int64_t>(r->begin);
    r->end -= r->begin;
    r->begin = 0;
  }
  const std::size_t ask = std::min(r->block_size, r->capacity - r->end);
  bool failed = false;
  const std::size_t got =
      read_at(r->file, r->offset + static_cast<std::int64_t>(r->end), r->buffer + r->end, ask, &failed);
  r->end += got;
  r->at_end = ask == 0 || got < ask;
  r->failed = failed || ask == 0;
}

void skip_to(block_reader* r, std::int64_t offset) {
  if (offset >= r->offset && offset <= r->offset + static_cast<std::int64_t>(r->end)) {
    r->begin = static_cast<std::size_t>(offset - r->offset);
    return;
  }
  r->offset = offset;
  r->begin = r->end = 0;
  r->at_end = r->failed = false;
}
