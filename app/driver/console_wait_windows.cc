// SPDX-License-Identifier: MIT
// The wait for a key on Windows, where a console window may be the program's
// own.
#include <conio.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console_wait.h"
#include "driver_texts.h"
#include "report.h"

namespace {

// The handle behind a descriptor of the C runtime, where the report goes and
// where a key would come from (the descriptors, not the process's standard
// handles, which the runtime may have replaced).
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

console_facts read_console_facts() {
  console_facts facts;
  facts.output_is_console = is_console(handle_of(1));
  facts.input_is_console = is_console(handle_of(0));
  facts.has_window = GetConsoleWindow() != nullptr;
  // The count of all processes attached, also when the list has no room for
  // them; 0 without a console.
  DWORD ids[2];
  facts.processes = GetConsoleProcessList(ids, 2);
  return facts;
}

}  // namespace

void wait_for_key_in_own_console() {
  if (!waits_for_key(read_console_facts())) return;
  print_report(stdout, in_language(wait_for_key_text, report_language()));
  flush_report(stdout);
  // Only a key pressed from now on: not one typed while the files were walked.
  FlushConsoleInputBuffer(handle_of(0));
  _getch();
  print_report(stdout, "\n");
  flush_report(stdout);
}
