// SPDX-License-Identifier: MIT
// The list to mend on Windows: opened by the wide form of its name, and the
// names in it in UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "check_options.h"
#include "long_path_windows.h"
#include "mend_list.h"
#include "open_file_windows.h"

namespace {

// The list's name: its part of the wide argument that holds it.
std::wstring list_path(const check_options& options, const char* const argv[]) {
  // FILE as the user typed it: the argument that holds it, after what
  // comes before FILE there ("--list=", "-l"), which is ASCII.
  const char* const argument = argv[options.list_index];
  return argument_path({options.list_index, argument}).substr(static_cast<std::size_t>(options.list - argument));
}

}  // namespace

// A list named NUL is the null device, as /dev/null is on Linux: the names
// are thrown away.
std::FILE* open_list_unemptied(const check_options& options, char* const argv[], bool* existed) {
  const HANDLE handle =
      CreateFileW(long_path(list_path(options, argv), dos_devices::as_devices).c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // OPEN_ALWAYS tells of a file that was there.
  *existed = handle != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS;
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

std::FILE* open_list_to_read(const check_options& options, char* const argv[]) {
  return open_path_to_read(list_path(options, argv), dos_devices::as_devices);
}

// Symbolic links are rare on Windows: an Ogg file behind one is known by
// what it holds.
std::string list_target(const check_options& options, char* const /*argv*/[]) { return options.list; }

bool cut_list(std::FILE* file, std::uint64_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;  // a pipe, a device: nothing to cut
  if (_chsize_s(_fileno(file), static_cast<__int64>(size)) == 0) return true;
  errno = EIO;
  return false;
}

// Windows' pipes promise no write whole: the list is written as a file is.
std::size_t list_write_whole_size(std::FILE* /*file*/) { return 0; }

std::size_t write_list(std::FILE* file, const char* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, file);
}

std::string listed_argument(const command_argument& argument) { return to_utf8(argument_path(argument)); }
