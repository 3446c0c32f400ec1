// SPDX-License-Identifier: MIT
#pragma once

// What the program's surroundings may do to it, made harmless before any file
// is opened.

// Holds each of the descriptors 0, 1 and 2 that the program was started
// without on the null device, so that no file the program opens can become
// its standard input, output or error: a report written into an Ogg file
// would destroy it. *output_was_closed tells whether standard output was
// closed. False when a closed one could not be held.
bool hold_standard_descriptors(bool* output_was_closed);

// A write that the system refuses (to a reader that has gone, past the file
// size limit) is a failed write that the program deals with, not a signal
// that ends it. Windows sends no signal for it.
void ignore_write_signals();

// The signals that tell of a lease being broken (file_guard.h): SIGIO, which
// another descriptor of the process group in O_ASYNC mode can send too, and
// the first real-time signal. Sent before the walk asks for a lease, they
// would end the program; ignored until then, they change nothing. Windows
// has neither, nor a lease.
void ignore_stray_signals();

// Whether the address space has room to spare, so that a lack of memory
// later can still be told: the C++ runtime sets memory aside for an
// exception at start when it can, and where not even that could be had, a
// failed allocation would end the program. On Linux a mapping of 256 KiB,
// made and given back; Windows has no address space limit to run into.
bool memory_to_spare();

// Each platform's (surroundings_posix.cc, surroundings_windows.cc), for the
// shared part: whether descriptor `fd` is open, and holding it on the null
// device.
bool descriptor_is_open(int fd);
bool hold_on_null_device(int fd);
