// SPDX-License-Identifier: MIT
// The folder walk on Linux: each folder opened beneath its parent without
// following a link, its entries read with what kind of file each is, and
// the next files of a folder opened ahead and asked of the system. Only the
// deepest few folders on the way down stay open; one above them is opened
// again when the walk comes back to it, beneath its parent as before, and
// must be the folder it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "folder_walk.h"
#include "open_file_posix.h"

namespace {

struct folder_closer {
  void operator()(DIR* folder) const { closedir(folder); }
};

struct folder_level {
  std::unique_ptr<DIR, folder_closer> folder;  // the open folder; null while closed to spare a descriptor
  std::string name;                            // in its parent's folder; the named one's as given
  dev_t device = 0;                            // which folder it is, to know it when it is opened again
  ino_t inode = 0;
  // The files from entry `list.next` on, opened ahead and asked of the
  // system, up to the next folder; null where the open is left to the
  // file's turn.
  std::deque<file_ptr> ahead;
  folder_entries list;
  std::size_t shown_size = 0;  // of folder_walk::shown at this folder
  bool follows_links = true;   // false where root follows no link (folder_walk.h)
};

}  // namespace

// Windows has its own (folder_walk_windows.cc); a build takes one of the two.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct folder_walk_state {
  std::vector<folder_level> levels;  // from the named folder down
  bool root_to_open = false;         // the named folder is yet to be read
  // The most files opened ahead: fewer once the descriptors ran out.
  std::size_t most_ahead = 0;
};

void folder_walk_state_deleter::operator()(folder_walk_state* state) const { delete state; }

namespace {

// `path` cut to `size`, followed by an entry's name: with a '/' between,
// unless the path ends in one.
void append_entry(std::string* path, std::size_t size, const char* name) {
  path->resize(size);
  if (!path->empty() && path->back() != '/') path->push_back('/');
  path->append(name);
}

// Opens a folder to read its entries: `name` in the folder open as `parent`,
// not through a symbolic link unless it is the named one (AT_FDCWD), and
// keeping its access time where the user may.
DIR* open_folder(int parent, const char* name) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (parent != AT_FDCWD) flags |= O_NOFOLLOW;
  int fd = openat(parent, name, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = openat(parent, name, flags);
  if (fd < 0) return nullptr;
  DIR* const folder = fdopendir(fd);
  if (folder == nullptr) close(fd);
  return folder;
}

// Whether the walk follows the symbolic links in the folder open as `fd`:
// always, but for root, who follows none in a folder that another user
// owns or may write (its group or others may write it, sticky or not).
bool follows_links_in(int fd) {
  if (geteuid() != 0) return true;
  struct stat status {};
  return fstat(fd, &status) == 0 && status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// What an entry is, for the walk: a folder to walk, a file to check, a
// link not followed, or something to leave out.
enum class entry_kind { folder, file, passed_link, other };

entry_kind kind_of(int folder, const dirent& entry, std::size_t size, bool follows_links) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {  // some file systems do not say: ask
    struct stat status {};
    if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return entry_kind::other;
    type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : S_ISLNK(status.st_mode) ? DT_LNK : 0;
  }
  if (type == DT_DIR) return entry_kind::folder;
  if ((type != DT_REG && type != DT_LNK) || !has_ogg_extension(entry.d_name, size)) return entry_kind::other;
  if (type == DT_LNK && !follows_links) return entry_kind::passed_link;
  if (type == DT_LNK) {
    // A link to a regular file is a file; to anything else, or to nothing
    // (dangling, or a loop of links), it is left out.
    struct stat status {};
    if (fstatat(folder, entry.d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) return entry_kind::other;
  }
  return entry_kind::file;
}

// How many folders on the way down stay open, the deepest: a tree deeper
// than the descriptors the system grants is walked whole, and coming back
// up opens a folder again only every so many levels.
constexpr std::size_t folders_held = 8;

// The descriptor of the open folder at `level`.
int folder_fd(const folder_level& level) { return dirfd(level.folder.get()); }

// Opens `level`'s folder beneath the one open as `parent`, and notes which
// folder it is; false when it cannot be opened.
bool open_level(folder_level* level, int parent) {
  level->folder.reset(open_folder(parent, level->name.c_str()));
  if (!level->folder) return false;
  struct stat status {};
  if (fstat(folder_fd(*level), &status) != 0) return false;
  level->device = status.st_dev;
  level->inode = status.st_ino;
  return true;
}

// Opens the folders of the walk's levels again, from the deepest one still
// open down to the last, each beneath its parent as when the walk entered
// it; the deepest `folders_held` stay open. False, and errno, when one
// cannot be opened or is another folder than the one the walk read (moved
// or replaced meanwhile: ENOENT).
bool reopen_levels(folder_walk_state* state) {
  std::vector<folder_level>& levels = state->levels;
  std::size_t from = levels.size();
  while (from > 0 && !levels[from - 1].folder) --from;
  const std::size_t keep_from = levels.size() > folders_held ? levels.size() - folders_held : 0;
  for (std::size_t i = from; i < levels.size(); ++i) {
    folder_level& level = levels[i];
    const dev_t device = level.device;
    const ino_t inode = level.inode;
    if (!open_level(&level, i == 0 ? AT_FDCWD : folder_fd(levels[i - 1]))) return false;
    if (level.device != device || level.inode != inode) {
      level.folder.reset();
      errno = ENOENT;
      return false;
    }
    level.follows_links = follows_links_in(folder_fd(level));
    if (i > 0 && i - 1 < keep_from) levels[i - 1].folder.reset();
  }
  return true;
}

// The folder `name` in `parent` read into a new level at the bottom of the
// walk; false when it cannot be opened or read. The folder `folders_held`
// levels above it is closed.
bool enter_folder(folder_walk* walk, int parent, const char* name) {
  folder_level level;
  level.name = name;
  if (!open_level(&level, parent)) return false;
  DIR* const folder = level.folder.get();
  const int fd = dirfd(folder);
  level.follows_links = follows_links_in(fd);
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(folder);
    if (entry == nullptr) break;
    if (dot_or_dot_dot(entry->d_name)) continue;
    const std::size_t size = std::strlen(entry->d_name);
    const entry_kind kind = kind_of(fd, *entry, size, level.follows_links);
    if (kind == entry_kind::passed_link) {
      add_passed_link(&level.list, entry->d_name, size);
    } else if (kind != entry_kind::other) {
      add_entry(&level.list, entry->d_name, size, kind == entry_kind::folder);
    }
  }
  if (errno != 0) return false;
  sort_entries(&level.list);
  level.shown_size = walk->shown.size();
  std::vector<folder_level>& levels = walk->state->levels;
  levels.push_back(std::move(level));
  if (levels.size() > folders_held) levels[levels.size() - 1 - folders_held].folder.reset();
  return true;
}

// How many files are opened ahead, and how much of each is asked for: the
// walk's own reads of a larger file bring the system's read-ahead.
constexpr std::size_t files_ahead = 16;
constexpr off_t bytes_ahead = off_t{1} << 20;
// The descriptors that read-ahead leaves free once it has run out of them:
// for the next folder, the file whose turn it is, and whatever the system's
// library opens meanwhile.
constexpr std::size_t descriptors_spared = 4;

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// Opens the files after `level`'s current entry, up to `state`'s most of
// them and up to the next folder (so one folder at a time holds files
// open), and asks the system to read them. A file that does not open now is
// opened again at its turn, which tells why. Where the descriptors run out,
// read-ahead gives back a few of those it holds and from then on holds no
// more than it kept: no file fails at its turn for want of one that
// read-ahead took.
void open_ahead(folder_walk_state* state, folder_level* level, int fd) {
  const folder_entries& list = level->list;
  for (std::size_t i = list.next + level->ahead.size();
       i < list.entries.size() && level->ahead.size() < state->most_ahead && !list.entries[i].is_folder &&
       !list.entries[i].passed_link;
       ++i) {
    errno = 0;
    file_ptr file(open_file_to_read_at(fd, list.names.data() + list.entries[i].name_at, true, level->follows_links));
    if (!file && out_of_descriptors(errno)) {
      const std::size_t kept = level->ahead.size() > descriptors_spared ? level->ahead.size() - descriptors_spared : 0;
      level->ahead.resize(kept);
      state->most_ahead = kept;
      return;
    }
    if (file) posix_fadvise(fileno(file.get()), 0, bytes_ahead, POSIX_FADV_WILLNEED);
    level->ahead.push_back(std::move(file));
  }
}

// Opens the file `name` at its turn, in the folder open as `fd`. When the
// descriptors have run out, the files opened ahead are closed and the open
// is tried again: read-ahead goes without them.
std::FILE* open_at_turn(folder_level* level, int fd, const char* name) {
  errno = 0;
  std::FILE* file = open_file_to_read_at(fd, name, true, level->follows_links);
  if (file == nullptr && out_of_descriptors(errno) && !level->ahead.empty()) {
    level->ahead.clear();
    errno = 0;
    file = open_file_to_read_at(fd, name, true, level->follows_links);
  }
  return file;
}

}  // namespace

bool begin_folder_walk(folder_walk* walk, const command_argument& argument) {
  const char* const name = argument.name;
  struct stat status {};
  if (stat(name, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  if (!walk->state) walk->state.reset(new folder_walk_state);
  walk->state->levels.clear();
  walk->shown = name;
  walk->state->root_to_open = true;
  walk->state->most_ahead = files_ahead;
  return true;
}

folder_step next_in_folder(folder_walk* walk, file_ptr* file) {
  folder_walk_state& state = *walk->state;
  if (state.root_to_open) {
    state.root_to_open = false;
    if (!enter_folder(walk, AT_FDCWD, walk->shown.c_str())) return folder_step::unreadable;
  }
  while (!state.levels.empty()) {
    folder_level& level = state.levels.back();
    if (level.list.next == level.list.entries.size()) {
      state.levels.pop_back();
      continue;
    }
    if (!level.folder && !reopen_levels(&state)) {
      // The rest of this folder is left out.
      walk->shown.resize(level.shown_size);
      const int error = errno;
      state.levels.pop_back();
      errno = error;
      return folder_step::unreadable;
    }
    const folder_entry entry = level.list.entries[level.list.next++];
    const char* const name = level.list.names.data() + entry.name_at;
    const int fd = folder_fd(level);
    append_entry(&walk->shown, level.shown_size, name);
    if (entry.is_folder) {
      if (!enter_folder(walk, fd, name)) return folder_step::unreadable;
      continue;
    }
    if (entry.passed_link) return folder_step::link_passed;
    if (!level.ahead.empty()) {
      *file = std::move(level.ahead.front());
      level.ahead.pop_front();
    }
    if (!*file) file->reset(open_at_turn(&level, fd, name));
    const int error = errno;
    open_ahead(&state, &level, fd);
    if (*file) return folder_step::file;
    errno = error;
    if (errno != 0) return folder_step::cannot_open;
    // No longer a regular file: left out.
  }
  return folder_step::done;
}

const std::string& listed_name(const folder_walk& walk) { return walk.shown; }
