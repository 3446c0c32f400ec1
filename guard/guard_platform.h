// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

#include "file_guard.h"

// What the system offers the guard on Linux (file_guard_posix.cc) to take a
// file with: lease_linux.cc and file_times_posix.cc. Windows' guard needs
// none of it (file_guard_windows.cc).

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
// True while the lease is held: taken, and not yet let go for a break or a
// stop. A break that comes during a correction is held off until its end,
// so no other program can have written the file meanwhile.
bool lease_still_held();
// Whether another program holds the file open on `fd` for writing, or has
// it mapped writable: asked when the lease is refused because the file is
// open elsewhere, which a reader's open does too. Asked again only once
// someone has opened the file since the last answer, where that can be
// watched. unknown where the system cannot tell; lost when the descriptor
// could not be made writable again (it is then read-only). The lease must
// be let go and the file unmapped before a question: both keep the walk's
// own writable open file alive. writer_question_due() tells whether that is needed.
enum class writer_check { none, writer, unknown, lost };
writer_check other_writer(int fd);
// Whether other_writer() must ask the kernel again: true unless its last
// answer was none and nobody has opened the file since.
bool writer_question_due();
// Forgets the file's question at the walk's end.
void forget_writer_question();
// Lets go of the lease (when lost, and at the walk's end).
void end_lease();
// Forgets the file's descriptor at the walk's end.
void forget_lease_file();
// Lets go of a lease right before the program stops (held_signals.h).
void let_go_before_stop();

// The file's modification and change times (file_times_posix.cc); unknown
// where the file cannot be asked (no descriptor).
file_times times_of(std::FILE* file);
