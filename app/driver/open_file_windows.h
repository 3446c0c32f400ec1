// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

#include "command_argument.h"
#include "long_path_windows.h"

// What Windows alone offers of names and opening files (open_file_windows.cc),
// for the folder walk and the list to mend.

// The name argument `index` of the command line (narrow form `name`) opens
// by: the same argument of the wide command line, or `name` read in the ANSI
// code page when the two cannot be matched.
std::wstring argument_path(const command_argument& argument);

// open_file_to_read for a wide name; a name that Windows takes for a device
// ("nul.ogg") opens the file of that name, unless `devices` says as_devices
// (long_path_windows.h).
std::FILE* open_path_to_read(const std::wstring& path, dos_devices devices = dos_devices::as_files);
// The stream of an open file's handle (a HANDLE), with the descriptor
// flags and stream mode that match its access; it then owns the handle.
// Null when it cannot be made, and then the handle is closed.
std::FILE* stream_of_handle(void* handle, int flags, const char* mode);

// Text between the wide form of Windows names and the ANSI code page (as
// argv and the messages have them) or UTF-8.
std::string to_ansi(const std::wstring& wide);
std::string to_utf8(const std::wstring& wide);
std::wstring from_utf8(const std::string& text);
