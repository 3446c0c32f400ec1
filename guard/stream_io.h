// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The page walk's only way to the file: reads and writes at absolute offsets.
// Streams backed by a file descriptor use pread and pwrite where the platform
// has them, and never move the stream's position; any other stream is
// positioned first.

// Reads up to `size` bytes from `offset` into `buffer` and returns how many
// arrived. Fewer than `size` arrive only at the end of the file or when the
// read fails; then *failed tells which.
std::size_t read_at(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size, bool* failed);

// Writes `size` bytes at `offset` and hands them to the operating system.
// True when all of them got there. When not, *touched says how many of the
// first bytes the file may have taken: exactly that many through a
// descriptor; through a stream, which cannot tell, all of them.
bool write_at(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size, std::size_t* touched);

// Writes `size` bytes over the `old` ones at `offset`, as write_at() does.
// When the system takes only part of them, the old bytes go back over that
// part (as far as the system lets them), so that the file holds either all
// new or all old. True when the new ones got there.
bool replace_at(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* bytes,
                std::size_t size);
