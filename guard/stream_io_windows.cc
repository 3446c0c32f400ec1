// SPDX-License-Identifier: MIT
// Windows has no pread: every read and write goes through the stream,
// positioned first.
#include "stream_io_platform.h"

bool seek_stream(std::FILE* file, std::int64_t offset) { return _fseeki64(file, offset, SEEK_SET) == 0; }

bool read_descriptor_at(std::FILE* /*file*/, std::int64_t /*offset*/, unsigned char* /*buffer*/, std::size_t /*size*/,
                        std::size_t* /*got*/, bool* /*failed*/) {
  return false;
}

bool write_descriptor_at(std::FILE* /*file*/, std::int64_t /*offset*/, const unsigned char* /*bytes*/,
                         std::size_t /*size*/, std::size_t* /*touched*/, bool* /*written*/) {
  return false;
}
