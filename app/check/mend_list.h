// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check_options.h"
#include "command_argument.h"
#include "folder_walk.h"
#include "identity.h"

// The list of files to mend (--list=FILE): the name of each file with a
// wrong page, each followed by a zero byte, for `xargs -0 -r brendlum
// <FILE`. The list is never one of the files checked, nor the report: it is
// opened without being emptied, refused when it is one of the named files,
// standard output's or standard error's own file or pipe, or a file that
// was there and is not a list this program wrote: one with an Ogg file's
// name (by the name given or the one its symbolic link leads to), one that
// holds an Ogg page anywhere, or anything but names each ended by a zero
// byte (somebody's file, which emptying would destroy); only then is it
// emptied. A list found in a walked folder is passed over. Names go into it
// as the program got them; on Windows in UTF-8.
//
// The list holds whole names alone, so that xargs never gets part of one:
// names wait in memory and go out in whole entries, each batch in one
// write. To a pipe a batch is at most PIPE_BUF bytes, which the system
// hands the reader whole whatever comes; a name too long for that is left
// out. To a file a write that fails part way is cut back to the entries
// before it. A run ended by a signal writes the names found so far first
// (check_stop.h); only SIGKILL in the middle of a write to a file can leave
// part of one.

struct mend_list {
  const char* name = nullptr;  // as the command line gives it
  file_ptr file;               // null without --list
  file_identity identity;
  std::string waiting;         // whole entries not yet written
  std::uint64_t written = 0;   // bytes in the file, all of them whole entries
  std::size_t batch_size = 0;  // the most bytes written at a time
  bool whole_writes = false;   // a pipe: each write goes whole or not at all
};

enum class list_opening {
  opened,
  failed,       // it cannot be opened or emptied: errno says why
  is_named,     // it is one of the named files, and is left as it was
  is_report,    // it is standard output's file or pipe, and is left as it was
  is_errors,    // it is standard error's file or pipe, and is left as it was
  is_ogg_file,  // it is an Ogg file, and is left as it was
  is_no_list,   // it is a file that this program did not write, and is left as it was
};

list_opening open_mend_list(const check_options& options, char* const argv[], mend_list* list);

// True when `file` is the list.
bool is_mend_list(const mend_list& list, std::FILE* file);

enum class list_entry {
  added,
  too_long,  // longer than a pipe takes whole: left out
  failed,    // the list cannot take it: errno says why
};

// Adds `name` and its zero byte.
list_entry add_to_mend_list(mend_list* list, const std::string& name);

// Hands the list to the system and closes it: 0, or why it failed (an
// errno value).
int close_mend_list(mend_list* list);

// Writes the names that wait, for a run that a signal ends: only what a
// signal handler may do. A file is then cut back to its whole names.
void write_mend_list_now(mend_list* list);

// The name `argument` of the command line takes in the list.
std::string listed_argument(const command_argument& argument);

// Each platform's, for the shared part (mend_list.cc).
//
// The list (mend_list_posix.cc, mend_list_windows.cc): opened for
// writing as it is, created where it is missing (null when it cannot be,
// errno says why; *existed tells whether it was there before); and cut to
// `size` bytes: emptied once it is known to be none of the named files, and
// cut back to its whole names after a failed write (false when it cannot
// be, errno says why). A pipe or a device has nothing to cut. Before it is
// emptied, its name is opened again for reading, to see what the file holds
// (null when it cannot be read).
std::FILE* open_list_unemptied(const check_options& options, char* const argv[], bool* existed);
std::FILE* open_list_to_read(const check_options& options, char* const argv[]);
// The name of the file the list's name leads to, its symbolic links
// followed (on Windows the name as given); empty when it cannot be told.
std::string list_target(const check_options& options, char* const argv[]);
bool cut_list(std::FILE* file, std::uint64_t size);
// The most bytes one write to the list takes whole, whatever comes (a
// signal, a reader that reads in parts): PIPE_BUF for a pipe; 0 for anything
// else, where a write cut short is cut back.
std::size_t list_write_whole_size(std::FILE* file);
// Writes `size` bytes to the list, as far as it goes: how many went. Only
// what a signal handler may call on Linux, where it is a plain write(2)
// that goes on after an interruption.
std::size_t write_list(std::FILE* file, const char* bytes, std::size_t size);
