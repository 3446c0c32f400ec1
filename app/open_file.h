// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// Opens argument `index` of the command line, whose narrow form is `name`,
// for reading and writing in binary mode, without creating or truncating it.
// On Windows others may read it but not write it while it is open, and a
// file that another program holds open for writing is not opened. Null when
// it cannot be opened.
std::FILE* open_file(int index, const char* name);

// Opens it for reading alone, in binary mode; it is never written. Others may
// do anything with the file meanwhile, on Windows too. On Linux the access
// time stays as it was where the user may keep it (O_NOATIME). Null when it
// cannot be opened, or is a directory.
std::FILE* open_file_to_read(int index, const char* name);

#if defined(_WIN32)

#include <string>

// The name argument `index` of the command line (narrow form `name`) opens
// by: the same argument of the wide command line, or `name` read in the ANSI
// code page when the two cannot be matched.
std::wstring argument_path(int index, const char* name);

// open_file_to_read for a wide name.
std::FILE* open_path_to_read(const std::wstring& path);

// Text between the wide form of Windows names and the ANSI code page (as
// argv and the messages have them) or UTF-8.
std::string to_ansi(const std::wstring& wide);
std::string to_utf8(const std::wstring& wide);
std::wstring from_utf8(const std::string& text);

#else

// open_file_to_read for `name` in the folder open as descriptor `folder`
// (AT_FDCWD: the current one). With `regular_only`, anything but a regular
// file (a named pipe, a device) is not opened either, and errno is 0 then.
std::FILE* open_file_to_read_at(int folder, const char* name, bool regular_only);

#endif
