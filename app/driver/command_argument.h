// SPDX-License-Identifier: MIT
#pragma once

// A name from the command line: the bytes the program got in argv[index],
// and the index, by which Windows finds the name as the user typed it, in
// UTF-16 (open_file_windows.cc), where the bytes may have lost characters
// the code page lacks. Linux uses the bytes alone.
struct command_argument {
  int index;
  const char* name;
};
