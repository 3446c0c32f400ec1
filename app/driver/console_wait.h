// SPDX-License-Identifier: MIT
#pragma once

// A console window that Windows opened for the program alone (the program
// started from Explorer, or files dropped on it) closes the moment the
// program ends, before anyone has read the report. Such a run waits for a
// key at its end; a run started from a console that was there before (cmd,
// PowerShell, a script), or whose report goes to a pipe or a file, never
// does.

// What the program can learn about the console it runs in.
struct console_facts {
  bool output_is_console = false;  // standard output writes to a console
  bool input_is_console = false;   // standard input reads from a console
  bool has_window = false;         // the console has a window someone could read
  unsigned long processes = 0;     // processes attached to the console, this one included (0: no console)
};

// Whether a run in `facts` ends by waiting for a key: only when the console
// is the program's own (no other process attached to it, as a shell or a
// script would be), it has a window, the report went to it and a key can be
// read from it.
bool waits_for_key(const console_facts& facts);

// On Windows, when waits_for_key says so for the console the program runs
// in, says on standard output that a key closes the window, and waits for
// one. Elsewhere it does nothing.
void wait_for_key_in_own_console();
