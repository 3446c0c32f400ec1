// SPDX-License-Identifier: MIT
// The undo journal on Linux: the state folder of the XDG base directories,
// fsync, and the file behind a descriptor.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "journal_platform.h"

namespace {

// Makes each folder of `path` that is not there, for the user alone.
bool make_folders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

journal_identity from(const struct stat& s) {
  return {true,
          static_cast<std::uint64_t>(s.st_dev),
          static_cast<std::uint64_t>(s.st_ino),
          static_cast<std::uint64_t>(s.st_size),
          static_cast<std::int64_t>(s.st_mtim.tv_sec),
          static_cast<std::int64_t>(s.st_mtim.tv_nsec),
          static_cast<std::int64_t>(s.st_ctim.tv_sec),
          static_cast<std::int64_t>(s.st_ctim.tv_nsec)};
}

}  // namespace

std::string journal_folder() {
  // The base directories' rule: a relative XDG_STATE_HOME is to be ignored.
  const char* const state = std::getenv("XDG_STATE_HOME");
  std::string folder;
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else {
    const char* const home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      errno = ENOENT;
      return {};
    }
    folder = std::string(home) + "/.local/state";
  }
  folder += "/brendlum";
  return make_folders(folder) ? folder : std::string{};
}

std::FILE* create_journal_file(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* const file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}

bool sync_to_disk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

namespace {

// The sync under way beside the caller: one at a time.
struct sync_beside {
  pthread_t thread{};
  int fd = -1;
  int error = 0;  // its errno, 0 once done right
  bool begun = false;
};
sync_beside syncing;

void* sync_descriptor(void*) {
  syncing.error = fsync(syncing.fd) == 0 ? 0 : errno;
  return nullptr;
}

}  // namespace

bool begin_sync(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  syncing.fd = fileno(file);
  syncing.error = 0;
  // The thread takes no signal: the program's handlers run on its own.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  syncing.begun = pthread_create(&syncing.thread, nullptr, sync_descriptor, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // Without a thread, the sync now.
  if (!syncing.begun) sync_descriptor(nullptr);
  return true;
}

bool end_sync() {
  if (syncing.begun) pthread_join(syncing.thread, nullptr);
  syncing.begun = false;
  errno = syncing.error;
  return syncing.error == 0;
}

journal_identity journal_identity_of(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return {};
  return from(status);
}

journal_identity journal_identity_of(const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0) return {};
  return from(status);
}

std::string full_name_of(std::FILE* file, const char* shown) {
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
  char target[PATH_MAX];
  const ssize_t size = readlink(link.c_str(), target, sizeof target);
  if (size > 0 && static_cast<std::size_t>(size) < sizeof target && target[0] == '/')
    return {target, static_cast<std::size_t>(size)};
  char* const resolved = realpath(shown, nullptr);
  if (resolved == nullptr) return shown;
  std::string full = resolved;
  std::free(resolved);
  return full;
}

std::FILE* reopen_to_write(std::FILE* file, const char* shown) {
  // The descriptor's own link leads to the very file, whatever its name is
  // now; the rights to write it are asked for anew.
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
  int fd = open(link.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(shown, O_RDWR | O_CLOEXEC);
    struct stat was {};
    struct stat now {};
    if (fd >= 0 && (fstat(fileno(file), &was) != 0 || fstat(fd, &now) != 0 || was.st_dev != now.st_dev ||
                    was.st_ino != now.st_ino)) {
      close(fd);
      fd = -1;
      errno = ESTALE;  // another file took the name
    }
  }
  if (fd < 0) return nullptr;
  std::FILE* const again = fdopen(fd, "rb+");
  if (again == nullptr) close(fd);
  return again;
}

std::FILE* open_to_undo(const char* name) {
  const int fd = open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  std::FILE* const file = fdopen(fd, "rb+");
  if (file == nullptr) close(fd);
  return file;
}
