// SPDX-License-Identifier: MIT
#include "mend_list.h"

#include <cerrno>

#include "identity.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "long_path_windows.h"
#include "open_file_windows.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

// Opens the list for writing as it is, creating it where it is missing.
std::FILE* open_unemptied(const check_options& options, char* const argv[]) {
  const std::wstring path = argument_path(options.list_index, argv[options.list_index]).substr(options.list_offset);
  const HANDLE handle = CreateFileW(long_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* const file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

bool empty(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;  // a pipe, a device: nothing to empty
  if (_chsize_s(_fileno(file), 0) == 0) return true;
  errno = EIO;
  return false;
}

#else

std::FILE* open_unemptied(const check_options& options, char* const /*argv*/[]) {
  const int fd = open(options.list, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  std::FILE* const file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}

bool empty(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return false;
  // A pipe (--list=>(...)) or a device has nothing to empty.
  return !S_ISREG(status.st_mode) || ftruncate(fileno(file), 0) == 0;
}

#endif

}  // namespace

list_opening open_mend_list(const check_options& options, char* const argv[], mend_list* list) {
  list->file.reset(open_unemptied(options, argv));
  if (!list->file) return list_opening::failed;
  list->identity = identity_of_open(list->file.get());
  for (const int index : options.names) {
    if (same_file(list->identity, identity_of_argument(index, argv[index]))) {
      list->file.reset();
      return list_opening::is_named;
    }
  }
  if (!empty(list->file.get())) {
    list->file.reset();
    return list_opening::failed;
  }
  return list_opening::opened;
}

bool is_mend_list(const mend_list& list, std::FILE* file) {
  return list.file && same_file(list.identity, identity_of_open(file));
}

bool add_to_mend_list(mend_list* list, const std::string& name) {
  errno = 0;
  if (std::fwrite(name.c_str(), 1, name.size() + 1, list->file.get()) == name.size() + 1) return true;
  if (errno == 0) errno = EIO;
  return false;
}

int close_mend_list(mend_list* list) {
  errno = 0;
  const bool flushed = std::fflush(list->file.get()) == 0;
  int error = errno;
  const bool closed = std::fclose(list->file.release()) == 0;
  if (flushed && !closed) error = errno;
  if (flushed && closed) return 0;
  return error != 0 ? error : EIO;
}

std::string listed_argument(int index, const char* name) {
#if defined(_WIN32)
  return to_utf8(argument_path(index, name));
#else
  static_cast<void>(index);
  return name;
#endif
}
