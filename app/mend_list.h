// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check_options.h"
#include "folder_walk.h"
#include "identity.h"

// The list of files to mend (--list=FILE): the name of each file with a
// wrong page, each followed by a zero byte, for `xargs -0 -r brendlum
// <FILE`. The list is never one of the files checked, nor the report: it is
// opened without being emptied, refused when it is one of the named files,
// standard output's own file or pipe, begins with an Ogg page (also after an
// ID3v2 tag), or is a file that was there with an Ogg file's name
// (somebody's Ogg file, which emptying would destroy), and only then
// emptied; a list found in a walked folder is passed over. Names go into it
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
  file_ptr file;  // null without --list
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
  is_ogg_file,  // it is an Ogg file, and is left as it was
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

// The name argument `index` of the command line, `name`, takes in the list.
std::string listed_argument(int index, const char* name);
