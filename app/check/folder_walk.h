// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command_argument.h"
#include "file_ptr.h"

// A named folder is walked whole: every regular file below it whose name ends
// in .ogg, .oga, .ogv, .ogx, .opus or .spx, in any case. The entries of each
// folder are sorted by the bytes of their names, and a subfolder is walked in
// its place among them, so the order is the same on every run. A symbolic
// link to a regular file is a file; one to a folder is not followed (no
// loops, no walking out of the tree). On Windows the same holds for
// junctions, and names are sorted by their bytes in UTF-8.
//
// Run as root (effective user 0) on Linux, the walk follows no symbolic
// link in a folder that another user may have put it in: one that root does
// not own, or that its group or others may write (the sticky bit changes
// nothing: it keeps others from removing a name, not from making one). Such
// a link with an Ogg file's extension is a step of its own, to be said, and
// the files of such a folder are opened without following a link, should a
// file be swapped for one meanwhile. Another user's link could otherwise
// lead root to a file that user may neither read nor write, and the list
// would hand it to brendlum.
//
// The walk reads, sorts and walks one folder at a time: it holds the sorted
// names of the folders on the way down to the current file, no more. On
// Linux it holds only the deepest few of those folders open, so that a tree
// deeper than the descriptors the system grants is walked whole; one above
// them is opened again when the walk comes back to it, beneath its parent
// without following a link as before, and when it is not the folder that
// was read (moved or replaced meanwhile), the rest of it is unreadable. It
// opens the next few files of a folder ahead of their turn and asks
// the system to read their first bytes meanwhile: from a disk whose cache
// is cold, reads that wait side by side come in sooner than one after the
// other. Where the descriptors run out (`ulimit -n`, a deep tree whose
// folders hold one each), read-ahead gives a few back and holds fewer from
// then on, and a file that cannot be opened at its turn for want of one is
// opened again once those opened ahead are closed: no file fails for want
// of a descriptor that read-ahead took.

bool has_ogg_extension(const char* name, std::size_t size);

// What the walk holds on the way down to the current file: each platform's
// own (folder_walk_posix.cc, folder_walk_windows.cc).
struct folder_walk_state;
struct folder_walk_state_deleter {
  void operator()(folder_walk_state* state) const;
};

struct folder_walk {
  std::string shown;  // the name of the current file or folder, as it is printed
  std::unique_ptr<folder_walk_state, folder_walk_state_deleter> state;
};

// Begins a walk of `argument` of the command line. False when
// it is not a folder (a file, or nothing at all).
bool begin_folder_walk(folder_walk* walk, const command_argument& argument);

enum class folder_step {
  file,         // *file is the next file, open for reading
  cannot_open,  // the next file cannot be opened
  unreadable,   // a folder cannot be read; its files are left out
  link_passed,  // a symbolic link that root does not follow here (above)
  done,
};

// The next step of the walk; walk->shown names the file or folder it is
// about (listed_name the file as a list takes it: on Windows in UTF-8).
folder_step next_in_folder(folder_walk* walk, file_ptr* file);

const std::string& listed_name(const folder_walk& walk);

// Between the shared part and each platform's: each platform reads its
// folders (folder_walk_posix.cc, folder_walk_windows.cc) into the entries
// that folder_walk.cc keeps sorted for both.

struct folder_entry {
  std::uint32_t name_at;  // in folder_entries::names
  bool is_folder;
  bool passed_link = false;  // a symbolic link not followed (Linux, as root)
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
// Adds a symbolic link that is not followed, to be said in its place.
void add_passed_link(folder_entries* list, const char* name, std::size_t size);
// Sorts the entries by the bytes of their names.
void sort_entries(folder_entries* list);
bool dot_or_dot_dot(const char* name);
