// SPDX-License-Identifier: MIT
#include "folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <windows.h>

#include "long_path_windows.h"
#include "open_file_windows.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "open_file_posix.h"
#endif

bool has_ogg_extension(const char* name, std::size_t size) {
  static constexpr const char* extensions[] = {".ogg", ".oga", ".ogv", ".ogx", ".opus", ".spx"};
  for (const char* extension : extensions) {
    const std::size_t length = std::strlen(extension);
    if (size < length) continue;
    const char* end = name + size - length;
    bool same = true;
    for (std::size_t i = 0; same && i < length; ++i) {
      const char c = end[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[i];
    }
    if (same) return true;
  }
  return false;
}

const std::string& listed_name(const folder_walk& walk) {
#if defined(_WIN32)
  return walk.listed;
#else
  return walk.shown;
#endif
}

namespace {

#if defined(_WIN32)
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

// `path` followed by an entry's name: with a separator between, unless the
// path ends in one (or, on Windows, is a drive, "C:", whose current folder
// it names).
template <typename text>
void append_entry(text* path, std::size_t size, const typename text::value_type* name) {
  path->resize(size);
  if (!path->empty()) {
    const auto last = path->back();
#if defined(_WIN32)
    if (last != '\\' && last != '/' && last != ':') path->push_back(separator);
#else
    if (last != '/') path->push_back(separator);
#endif
  }
  path->append(name);
}

void add_entry(folder_level* level, const char* name, std::size_t size, bool is_folder) {
  level->entries.push_back({static_cast<std::uint32_t>(level->names.size()), is_folder});
  level->names.append(name, size + 1);  // with its zero byte
}

void sort_entries(folder_level* level) {
  const char* names = level->names.data();
  // strcmp compares the bytes as unsigned char.
  std::sort(level->entries.begin(), level->entries.end(), [names](const folder_entry& a, const folder_entry& b) {
    return std::strcmp(names + a.name_at, names + b.name_at) < 0;
  });
}

bool dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

#if defined(_WIN32)

// The entries of the folder walk->wide into *level, sorted; false when it
// cannot be read.
bool read_folder(const folder_walk& walk, folder_level* level) {
  std::wstring pattern = walk.wide;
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
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) add_entry(level, name.c_str(), name.size(), true);
    } else if (has_ogg_extension(name.c_str(), name.size())) {
      add_entry(level, name.c_str(), name.size(), false);
    }
  } while (FindNextFileW(find, &found) != 0);
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return false;
  sort_entries(level);
  return true;
}

// The folder walk->wide read into a new level at the bottom of the walk.
bool enter_folder(folder_walk* walk) {
  folder_level level;
  level.shown_size = walk->shown.size();
  level.wide_size = walk->wide.size();
  level.listed_size = walk->listed.size();
  if (!read_folder(*walk, &level)) return false;
  walk->levels.push_back(std::move(level));
  return true;
}

}  // namespace

bool begin_folder_walk(folder_walk* walk, int index, const char* name) {
  walk->wide = argument_path(index, name);
  const DWORD attributes = GetFileAttributesW(long_path(walk->wide).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  walk->levels.clear();
  walk->shown = name;
  walk->listed = to_utf8(walk->wide);
  walk->root_to_open = true;
  return true;
}

folder_step next_in_folder(folder_walk* walk, file_ptr* file) {
  if (walk->root_to_open) {
    walk->root_to_open = false;
    if (!enter_folder(walk)) return folder_step::unreadable;
  }
  while (!walk->levels.empty()) {
    folder_level& level = walk->levels.back();
    if (level.next == level.entries.size()) {
      walk->levels.pop_back();
      continue;
    }
    const folder_entry entry = level.entries[level.next++];
    const std::string name(level.names.data() + entry.name_at);
    const std::wstring wide_name = from_utf8(name);
    append_entry(&walk->shown, level.shown_size, to_ansi(wide_name).c_str());
    append_entry(&walk->wide, level.wide_size, wide_name.c_str());
    append_entry(&walk->listed, level.listed_size, name.c_str());
    if (entry.is_folder) {
      if (!enter_folder(walk)) return folder_step::unreadable;
      continue;
    }
    file->reset(open_path_to_read(walk->wide));
    return *file ? folder_step::file : folder_step::cannot_open;
  }
  return folder_step::done;
}

#else

// Opens a folder to read its entries: `name` in the folder open as `parent`,
// not through a symbolic link unless it is the named one (AT_FDCWD), and
// keeping its access time where the user may.
DIR* open_folder(int parent, const char* name) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (parent != AT_FDCWD) flags |= O_NOFOLLOW;
#if defined(O_NOATIME)
  int fd = openat(parent, name, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = openat(parent, name, flags);
#else
  const int fd = openat(parent, name, flags);
#endif
  if (fd < 0) return nullptr;
  DIR* const folder = fdopendir(fd);
  if (folder == nullptr) close(fd);
  return folder;
}

// What an entry is, for the walk: a folder to walk, a file to check, or
// something to leave out.
enum class entry_kind { folder, file, other };

entry_kind kind_of(int folder, const dirent& entry, std::size_t size) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {  // some file systems do not say: ask
    struct stat status {};
    if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return entry_kind::other;
    type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : S_ISLNK(status.st_mode) ? DT_LNK : 0;
  }
  if (type == DT_DIR) return entry_kind::folder;
  if ((type != DT_REG && type != DT_LNK) || !has_ogg_extension(entry.d_name, size)) return entry_kind::other;
  if (type == DT_LNK) {
    // A link to a regular file is a file; to anything else, or to nothing
    // (dangling, or a loop of links), it is left out.
    struct stat status {};
    if (fstatat(folder, entry.d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) return entry_kind::other;
  }
  return entry_kind::file;
}

// The folder `name` in `parent` read into a new level at the bottom of the
// walk; false when it cannot be opened or read.
bool enter_folder(folder_walk* walk, int parent, const char* name) {
  folder_level level;
  level.folder.reset(open_folder(parent, name));
  if (!level.folder) return false;
  DIR* const folder = static_cast<DIR*>(level.folder.get());
  const int fd = dirfd(folder);
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(folder);
    if (entry == nullptr) break;
    if (dot_or_dot_dot(entry->d_name)) continue;
    const std::size_t size = std::strlen(entry->d_name);
    const entry_kind kind = kind_of(fd, *entry, size);
    if (kind != entry_kind::other) add_entry(&level, entry->d_name, size, kind == entry_kind::folder);
  }
  if (errno != 0) return false;
  sort_entries(&level);
  level.shown_size = walk->shown.size();
  walk->levels.push_back(std::move(level));
  return true;
}

// How many files are opened ahead, and how much of each is asked for: the
// walk's own reads of a larger file bring the system's read-ahead.
constexpr std::size_t files_ahead = 16;
constexpr off_t bytes_ahead = off_t{1} << 20;

// Opens the files after `level`'s current entry, up to files_ahead of them
// and up to the next folder (so one folder at a time holds files open), and
// asks the system to read them. A file that does not open now is opened
// again at its turn, which tells why.
void open_ahead(folder_level* level, int fd) {
  for (std::size_t i = level->next + level->ahead.size();
       i < level->entries.size() && level->ahead.size() < files_ahead && !level->entries[i].is_folder; ++i) {
    file_ptr file(open_file_to_read_at(fd, level->names.data() + level->entries[i].name_at, true));
    if (file) posix_fadvise(fileno(file.get()), 0, bytes_ahead, POSIX_FADV_WILLNEED);
    level->ahead.push_back(std::move(file));
  }
}

}  // namespace

void folder_closer::operator()(void* folder) const { closedir(static_cast<DIR*>(folder)); }

bool begin_folder_walk(folder_walk* walk, int /*index*/, const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  walk->levels.clear();
  walk->shown = name;
  walk->root_to_open = true;
  return true;
}

folder_step next_in_folder(folder_walk* walk, file_ptr* file) {
  if (walk->root_to_open) {
    walk->root_to_open = false;
    if (!enter_folder(walk, AT_FDCWD, walk->shown.c_str())) return folder_step::unreadable;
  }
  while (!walk->levels.empty()) {
    folder_level& level = walk->levels.back();
    if (level.next == level.entries.size()) {
      walk->levels.pop_back();
      continue;
    }
    const folder_entry entry = level.entries[level.next++];
    const char* const name = level.names.data() + entry.name_at;
    const int fd = dirfd(static_cast<DIR*>(level.folder.get()));
    append_entry(&walk->shown, level.shown_size, name);
    if (entry.is_folder) {
      if (!enter_folder(walk, fd, name)) return folder_step::unreadable;
      continue;
    }
    if (!level.ahead.empty()) {
      *file = std::move(level.ahead.front());
      level.ahead.pop_front();
    }
    open_ahead(&level, fd);
    if (*file) return folder_step::file;
    errno = 0;
    file->reset(open_file_to_read_at(fd, name, true));
    if (*file) return folder_step::file;
    if (errno != 0) return folder_step::cannot_open;
    // No longer a regular file: left out.
  }
  return folder_step::done;
}

#endif
