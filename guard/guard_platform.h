// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "file_guard.h"

// What each platform offers the guard (file_guard.cc) to take a file with:
// on Linux lease_linux.cc and stream_io_posix.cc, on Windows share_windows.cc
// and stream_io_windows.cc.

// Whether opening the file for the walk already keeps every other program
// from writing it (Windows' share mode).
bool opening_holds_file();

// Whether the file on `fd` lies on a file system where it can change without
// this kernel seeing it: another machine's (NFS, SMB, ...), or a FUSE one.
bool on_remote_file_system(int fd);

// The write lease. take_lease() is false when it is refused;
// *refused_for_holder then tells a refusal because another program has the
// file open, which may change.
bool take_lease(int fd, bool* refused_for_holder);
// Another program asked for the file, or the walk was stopped, since the
// lease was taken.
bool lease_lost();
// True while the lease may be written under; asked between begin_stores()
// and end_stores(), when the lease is not let go.
bool lease_allows_write();
// Lets go of the lease (when lost, and at the walk's end).
void end_lease();
// Forgets the file's descriptor at the walk's end.
void forget_lease_file();
// Lets go of a lease right before the program stops (held_signals.h).
void let_go_before_stop();

// The file's modification and change times (file_times_posix.cc); unknown
// where the file cannot be asked (no descriptor; Windows, where nobody else
// may write it).
file_times times_of(std::FILE* file);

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
