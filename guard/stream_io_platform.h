// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What each platform offers stream_io.cc: stream_io_posix.cc on Linux,
// stream_io_windows.cc on Windows.

// Reads and writes at an offset (stream_io.cc): seeks the stream; and reads
// or writes through its descriptor where the platform can, without moving
// the stream. Those two are false when they cannot (Windows, or a stream
// without a descriptor), and the stream is used instead; otherwise they read
// into *got and *failed, or write and tell *touched and *written, as
// read_at() and write_at() say.
bool seek_stream(std::FILE* file, std::int64_t offset);
bool read_descriptor_at(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size, std::size_t* got,
                        bool* failed);
bool write_descriptor_at(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
                         std::size_t* touched, bool* written);
