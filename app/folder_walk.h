// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "file_ptr.h"

// A named folder is walked whole: every regular file below it whose name ends
// in .ogg, .oga, .ogv, .ogx, .opus or .spx, in any case. The entries of each
// folder are sorted by the bytes of their names, and a subfolder is walked in
// its place among them, so the order is the same on every run. A symbolic
// link to a regular file is a file; one to a folder is not followed (no
// loops, no walking out of the tree). On Windows the same holds for
// junctions, and names are sorted by their bytes in UTF-8.
//
// The walk reads, sorts and walks one folder at a time: it holds the sorted
// names of the folders on the way down to the current file, no more. On
// Linux it opens the next few files of a folder ahead of their turn and asks
// the system to read their first bytes meanwhile: from a disk whose cache
// is cold, reads that wait side by side come in sooner than one after the
// other.

bool has_ogg_extension(const char* name, std::size_t size);

#if !defined(_WIN32)
struct folder_closer {
  void operator()(void* folder) const;
};
#endif

struct folder_entry {
  std::uint32_t name_at;  // in folder_level::names
  bool is_folder;
};

struct folder_level {
#if defined(_WIN32)
  std::size_t wide_size = 0;    // of folder_walk::wide at this folder
  std::size_t listed_size = 0;  // of folder_walk::listed
#else
  std::unique_ptr<void, folder_closer> folder;  // the open folder (a DIR)
  // The files from entry `next` on, opened ahead and asked of the system,
  // up to the next folder; null where the open is left to the file's turn.
  std::deque<file_ptr> ahead;
#endif
  std::string names;                  // each ended by a zero byte
  std::vector<folder_entry> entries;  // sorted by name
  std::size_t next = 0;               // the entry to walk next
  std::size_t shown_size = 0;         // of folder_walk::shown at this folder
};

struct folder_walk {
  std::vector<folder_level> levels;  // from the named folder down
  bool root_to_open = false;         // the named folder is yet to be read
  std::string shown;                 // the name of the current file or folder, as it is printed
#if defined(_WIN32)
  std::wstring wide;   // the same, to open it by
  std::string listed;  // the same in UTF-8
#endif
};

// Begins a walk of argument `index` of the command line, `name`. False when
// it is not a folder (a file, or nothing at all).
bool begin_folder_walk(folder_walk* walk, int index, const char* name);

enum class folder_step {
  file,         // *file is the next file, open for reading
  cannot_open,  // the next file cannot be opened
  unreadable,   // a folder cannot be read; its files are left out
  done,
};

// The next step of the walk; walk->shown names the file or folder it is
// about (listed_name the file in UTF-8, for a list).
folder_step next_in_folder(folder_walk* walk, file_ptr* file);

const std::string& listed_name(const folder_walk& walk);
