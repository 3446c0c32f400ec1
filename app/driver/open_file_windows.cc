// SPDX-License-Identifier: MIT
// Opening files on Windows: by the wide form of their names, in the long
// form, and with the share mode that holds them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "long_path_windows.h"
#include "open_file.h"
#include "open_file_windows.h"

// On Windows the narrow argv holds the names in the ANSI code page, where a
// character it lacks becomes '?' or a look-alike ("ｔｅｓｔ.ogg" arrives as
// "test.ogg"). Such a name would name no file, or another one. So the file
// is opened by the same argument of the wide command line; the narrow name
// stays what the messages print.

namespace {

struct local_freer {
  void operator()(wchar_t** args) const { LocalFree(args); }
};

// `wide` in `code_page`.
std::string narrow_of(const std::wstring& wide, UINT code_page) {
  const int size = WideCharToMultiByte(code_page, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, wide.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  narrow.pop_back();  // the terminating zero
  return narrow;
}

std::wstring wide_of(const char* narrow, UINT code_page) {
  const int size = MultiByteToWideChar(code_page, 0, narrow, -1, nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, narrow, -1, wide.data(), size);
  wide.pop_back();
  return wide;
}

}  // namespace

std::string to_ansi(const std::wstring& wide) { return narrow_of(wide, CP_ACP); }
std::string to_utf8(const std::wstring& wide) { return narrow_of(wide, CP_UTF8); }
std::wstring from_utf8(const std::string& text) { return wide_of(text.c_str(), CP_UTF8); }

namespace {

// Argument `index` of the wide command line, or empty when it cannot be
// matched with certainty to the narrow `name`: the wide command line must
// split into as many arguments as the narrow argv has, and this one must
// give `name` in the ANSI code page.
// The command line is split once, for all the files named on it.
std::wstring wide_argument(int index, const char* name) {
  static int count = 0;
  static const std::unique_ptr<wchar_t*, local_freer> args(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!args || count != __argc || index <= 0 || index >= count) return {};
  const wchar_t* wide = args.get()[index];
  if (to_ansi(wide) != name) return {};
  return wide;
}

// The errno value that tells the user why CreateFileW failed, as the C
// library's own open would say it.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Opens an existing file as a stream, with `access` and `sharing` for
// CreateFileW and the matching descriptor flags and stream mode.
std::FILE* open_existing(const std::wstring& name, DWORD access, DWORD sharing, int flags, const char* mode,
                         dos_devices devices = dos_devices::as_files) {
  if (name.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  // In the long form, a name past MAX_PATH characters opens too, and
  // "nul.ogg" opens the file, not the device.
  const HANDLE handle = CreateFileW(long_path(name, devices).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  return stream_of_handle(handle, flags, mode);
}

// For reading and writing, sharing it for reading alone: others may read it
// meanwhile, but not write, truncate, rename or delete it, so no checksum is
// computed from bytes that change under the walk and no file that another
// program cut short is written past its end. A file that another program
// holds open for writing is not opened at all.
std::FILE* open_sharing_reads(const std::wstring& name) {
  return open_existing(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, _O_RDWR, "rb+");
}

// For reading alone, sharing it for everything: others may read, write,
// rename and delete it meanwhile.
std::FILE* open_sharing_all(const std::wstring& name, dos_devices devices = dos_devices::as_files) {
  return open_existing(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, _O_RDONLY, "rb",
                       devices);
}

}  // namespace

std::FILE* stream_of_handle(void* handle, int flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* const file = _fdopen(fd, mode);  // from here on the stream owns the handle
  if (file == nullptr) _close(fd);
  return file;
}

std::wstring argument_path(const command_argument& argument) {
  std::wstring path = wide_argument(argument.index, argument.name);
  if (path.empty()) path = wide_of(argument.name, CP_ACP);
  return path;
}

std::FILE* open_file(const command_argument& argument) { return open_sharing_reads(argument_path(argument)); }

std::FILE* open_file_to_read(const command_argument& argument) { return open_sharing_all(argument_path(argument)); }

std::FILE* open_path_to_read(const std::wstring& path, dos_devices devices) { return open_sharing_all(path, devices); }
