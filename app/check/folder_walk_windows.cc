// SPDX-License-Identifier: MIT
// The folder walk on Windows: folders read by the wide form of their names,
// in the long form, with links and junctions to folders left out; names are
// kept as they are printed (ANSI), as they open (wide) and as a list takes
// them (UTF-8).
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "folder_walk.h"
#include "long_path_windows.h"
#include "open_file_windows.h"

namespace {

struct folder_level {
  folder_entries list;
  std::size_t shown_size = 0;   // of folder_walk::shown at this folder
  std::size_t wide_size = 0;    // of folder_walk_state::wide
  std::size_t listed_size = 0;  // of folder_walk_state::listed
};

}  // namespace

// Linux has its own (folder_walk_posix.cc); a build takes one of the two.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct folder_walk_state {
  std::vector<folder_level> levels;  // from the named folder down
  bool root_to_open = false;         // the named folder is yet to be read
  std::wstring wide;                 // folder_walk::shown, to open it by
  std::string listed;                // the same in UTF-8
};

void folder_walk_state_deleter::operator()(folder_walk_state* state) const { delete state; }

namespace {

// `path` cut to `size`, followed by an entry's name: with a '\' between,
// unless the path ends in a separator or is a drive, "C:", whose current
// folder it names.
template <typename text>
void append_entry(text* path, std::size_t size, const typename text::value_type* name) {
  path->resize(size);
  if (!path->empty()) {
    const auto last = path->back();
    if (last != '\\' && last != '/' && last != ':') path->push_back('\\');
  }
  path->append(name);
}

// The entries of the folder state.wide into *level, sorted; false when it
// cannot be read.
bool read_folder(const folder_walk_state& state, folder_level* level) {
  std::wstring pattern = state.wide;
  append_entry(&pattern, pattern.size(), L"*");
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileExW(long_path(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // no entry at all
  do {
    const std::string name = to_utf8(found.cFileName);
    if (name.empty() || dot_or_dot_dot(name.c_str())) continue;
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A link or junction to a folder is not followed.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) add_entry(&level->list, name.c_str(), name.size(), true);
    } else if (has_ogg_extension(name.c_str(), name.size())) {
      add_entry(&level->list, name.c_str(), name.size(), false);
    }
  } while (FindNextFileW(find, &found) != 0);
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return false;
  sort_entries(&level->list);
  return true;
}

// The folder state.wide read into a new level at the bottom of the walk.
bool enter_folder(const folder_walk& walk) {
  folder_walk_state& state = *walk.state;
  folder_level level;
  level.shown_size = walk.shown.size();
  level.wide_size = state.wide.size();
  level.listed_size = state.listed.size();
  if (!read_folder(state, &level)) return false;
  state.levels.push_back(std::move(level));
  return true;
}

}  // namespace

bool begin_folder_walk(folder_walk* walk, const command_argument& argument) {
  if (!walk->state) walk->state.reset(new folder_walk_state);
  folder_walk_state& state = *walk->state;
  state.wide = argument_path(argument);
  const DWORD attributes = GetFileAttributesW(long_path(state.wide).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  state.levels.clear();
  walk->shown = argument.name;
  state.listed = to_utf8(state.wide);
  state.root_to_open = true;
  return true;
}

folder_step next_in_folder(folder_walk* walk, file_ptr* file) {
  folder_walk_state& state = *walk->state;
  if (state.root_to_open) {
    state.root_to_open = false;
    if (!enter_folder(*walk)) return folder_step::unreadable;
  }
  while (!state.levels.empty()) {
    folder_level& level = state.levels.back();
    if (level.list.next == level.list.entries.size()) {
      state.levels.pop_back();
      continue;
    }
    const folder_entry entry = level.list.entries[level.list.next++];
    const std::string name(level.list.names.data() + entry.name_at);
    const std::wstring wide_name = from_utf8(name);
    append_entry(&walk->shown, level.shown_size, to_ansi(wide_name).c_str());
    append_entry(&state.wide, level.wide_size, wide_name.c_str());
    append_entry(&state.listed, level.listed_size, name.c_str());
    if (entry.is_folder) {
      if (!enter_folder(*walk)) return folder_step::unreadable;
      continue;
    }
    file->reset(open_path_to_read(state.wide));
    return *file ? folder_step::file : folder_step::cannot_open;
  }
  return folder_step::done;
}

const std::string& listed_name(const folder_walk& walk) { return walk.state->listed; }
