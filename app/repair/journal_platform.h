// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What the undo journal needs of the platform: journal_posix.cc on Linux,
// journal_windows.cc on Windows.

// The user's state folder for brendlum: $XDG_STATE_HOME/brendlum, else
// ~/.local/state/brendlum; %LOCALAPPDATA%\brendlum on Windows. Made when it
// is not there (only the user may enter it). Empty, with errno, when it
// cannot be had.
std::string journal_folder();

// Creates `name`, which must not be there yet, for writing; null, with
// errno, when it cannot be.
std::FILE* create_journal_file(const std::string& name);

// Hands what `file` holds to the disk (fsync). False, with errno, when the
// system cannot.
bool sync_to_disk(std::FILE* file);

// The same begun beside the caller, who goes on with other work and then
// waits for it: a large file's records reach the disk while the repair
// makes the writes recorded before them. begin_sync hands what `file`
// buffers to the system, and false, with errno, when it cannot; a sync
// begun must be waited for (end_sync), which is false, with errno, when it
// failed. On Windows the sync is made at once.
bool begin_sync(std::FILE* file);
bool end_sync();

// A file as the journal knows it: the device and inode, size and times
// when its record is made. The undo puts bytes back only into the file of
// the same device, inode and size.
struct journal_identity {
  bool known;
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::int64_t modified_s, modified_ns, changed_s, changed_ns;
};
journal_identity journal_identity_of(std::FILE* file);
journal_identity journal_identity_of(const char* name);

// The full name of the file open as `file`, which `shown` named, by which
// the undo finds it again from any folder.
std::string full_name_of(std::FILE* file, const char* shown);

// The same file opened again for reading and writing, in binary mode. The
// caller then closes `file`, so that no descriptor of its own keeps the
// lease away. Null, with errno, when it cannot be opened so.
// Without /proc, `shown` is opened, and must lead to the same file.
std::FILE* reopen_to_write(std::FILE* file, const char* shown);

// Opens the file `name` from a journal to undo changes, for reading and
// writing; null, with errno, when it cannot be.
std::FILE* open_to_undo(const char* name);
