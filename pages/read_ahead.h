// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reading beside checking: a thread of the program's own reads the next
// block of a file while the walk checks the one before (block_reader.h).
// Only a look reads so; brendlum, which mends, reads alone. On Linux
// (read_ahead_posix.cc) the thread is started the first time a look may use
// it and lives as long as the program, every signal blocked, so that each
// signal reaches the thread that walks (check_stop_posix.cc). On Windows
// (read_ahead_windows.cc) the walk reads alone.

// The thread's name, as `top -H` shows it.
inline constexpr const char* reading_thread_name = "brendlum-read";

// Whether the next blocks of `file` may be read beside the walk: a regular
// file read through its descriptor, on a machine that lets the program run
// on two processors or more, with the thread running. False when the thread
// cannot be started; the walk then reads alone, as well as ever.
bool can_read_ahead(std::FILE* file);

// Has the thread read `size` bytes of `file` from `offset` into `buffer`, as
// read_at() does (stream_io.h). One read at a time: the next is asked for
// once the one before is taken.
void read_ahead(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size);

// Waits for the read asked for to end, and returns how many bytes arrived;
// *failed as read_at() tells it.
std::size_t take_read_ahead(bool* failed);
