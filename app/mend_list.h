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
// <FILE`. The list is never one of the files checked: it is opened without
// being emptied, refused when it is one of the named files or begins with
// an Ogg page (somebody's Ogg file, which emptying would destroy), and only
// then emptied; a list found in a walked folder is passed over. Names go into
// it as the program got them; on Windows in UTF-8.
//
// The list holds whole names alone, so that xargs never gets part of one:
// names wait in memory and go out in whole entries, each batch in one
// write, and a write that fails part way is cut back to the entries before
// it. A run ended by a signal leaves the names written so far, each whole
// (SIGKILL in the middle of a write excepted, which no program can hold
// back).

struct mend_list {
  file_ptr file;  // null without --list
  file_identity identity;
  std::string waiting;        // whole entries not yet written
  std::uint64_t written = 0;  // bytes in the file, all of them whole entries
};

enum class list_opening {
  opened,
  failed,       // it cannot be opened or emptied: errno says why
  is_named,     // it is one of the named files, and is left as it was
  is_ogg_file,  // it begins with an Ogg page, and is left as it was
};

list_opening open_mend_list(const check_options& options, char* const argv[], mend_list* list);

// True when `file` is the list.
bool is_mend_list(const mend_list& list, std::FILE* file);

// Adds `name` and its zero byte; false when the list cannot take them
// (errno says why).
bool add_to_mend_list(mend_list* list, const std::string& name);

// Hands the list to the system and closes it: 0, or why it failed (an
// errno value).
int close_mend_list(mend_list* list);

// The name argument `index` of the command line, `name`, takes in the list.
std::string listed_argument(int index, const char* name);
