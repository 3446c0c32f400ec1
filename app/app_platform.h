// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Between the shared code of the programs and each platform's: the
// *_posix.cc files on Linux, the *_windows.cc files on Windows, which CMake
// picks. What a platform offers the shared code, and, for the folder walk,
// what the shared code offers the platforms' files.

// Standard descriptors (surroundings_posix.cc, surroundings_windows.cc):
// whether descriptor `fd` is open, and holding it on the null device.
bool descriptor_is_open(int fd);
bool hold_on_null_device(int fd);

struct check_options;

// The list to mend (mend_list_posix.cc, mend_list_windows.cc): opened for
// writing as it is, created where it is missing (null when it cannot be,
// errno says why; *existed tells whether it was there before); and cut to
// `size` bytes: emptied once it is known to be none of the named files, and
// cut back to its whole names after a failed write (false when it cannot
// be, errno says why). A pipe or a device has nothing to cut. Before it is
// emptied, its name is opened again for reading, to see what the file holds
// (null when it cannot be read).
std::FILE* open_list_unemptied(const check_options& options, char* const argv[], bool* existed);
std::FILE* open_list_to_read(const check_options& options, char* const argv[]);
bool cut_list(std::FILE* file, std::uint64_t size);
// The most bytes one write to the list takes whole, whatever comes (a
// signal, a reader that reads in parts): PIPE_BUF for a pipe; 0 for anything
// else, where a write cut short is cut back.
std::size_t list_write_whole_size(std::FILE* file);
// Writes `size` bytes to the list, as far as it goes: how many went. Only
// what a signal handler may call on Linux, where it is a plain write(2)
// that goes on after an interruption.
std::size_t write_list(std::FILE* file, const char* bytes, std::size_t size);

// The folder walk (folder_walk.h): each platform reads its folders
// (folder_walk_posix.cc, folder_walk_windows.cc) into the entries that
// folder_walk.cc keeps sorted for both.

struct folder_entry {
  std::uint32_t name_at;  // in folder_entries::names
  bool is_folder;
};

// The entries of one folder that the walk takes: its subfolders, and its
// files with an Ogg file's extension.
struct folder_entries {
  std::string names;                  // each ended by a zero byte
  std::vector<folder_entry> entries;  // sorted by name
  std::size_t next = 0;               // the entry to walk next
};

// Adds the entry `name`, `size` bytes long.
void add_entry(folder_entries* list, const char* name, std::size_t size, bool is_folder);
// Sorts the entries by the bytes of their names.
void sort_entries(folder_entries* list);
bool dot_or_dot_dot(const char* name);
