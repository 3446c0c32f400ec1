// SPDX-License-Identifier: MIT
#pragma once

// Starting the programs under test, or any other command, the way a test
// needs it: its arguments, its directory, what is added to its environment,
// where each standard descriptor goes, its limits, the signals it finds
// blocked, a terminal of its own. Linux only.
//
//   const finished walked = run(brendlum({"a.ogg"}, dir));   // its status and output
//
//   launch how = brendlum({"a.ogg", "next.ogg"}, dir);
//   how.out = to::pipe;  how.pipe_size = 4096;               // soon waits on its reader
//   running child = start(how);
//   ...act while it runs...
//   const finished end = finish(child);
//
// The child is in a process group of its own (a session of its own with a
// terminal), holds no descriptor of the test's beyond 0, 1 and 2, dumps no
// core, and ignores no signal: SIGPIPE and SIGXFSZ end it unless the program deals
// with them itself.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Where one of the child's standard descriptors goes.
struct stdio_target {
  enum class kind {
    inherited,    // the test's own
    file,         // `path`, relative to the child's directory, opened with `flags`
    closed,       // closed when the child starts
    pipe,         // a pipe that finish() reads (output only)
    gone_reader,  // a pipe whose reader has gone before the child starts
    descriptor,   // `fd`, one of the test's
    terminal,     // the child's own terminal (launch::terminal)
  };
  kind how = kind::inherited;
  std::string path{};
  int flags = 0;
  int fd = -1;
};

namespace to {
inline const stdio_target inherited{};
inline const stdio_target null_device{.how = stdio_target::kind::file, .path = "/dev/null", .flags = O_RDWR};
inline const stdio_target full_device{.how = stdio_target::kind::file, .path = "/dev/full", .flags = O_WRONLY};
inline const stdio_target closed{.how = stdio_target::kind::closed};
inline const stdio_target pipe{.how = stdio_target::kind::pipe};
inline const stdio_target gone_reader{.how = stdio_target::kind::gone_reader};
inline const stdio_target terminal{.how = stdio_target::kind::terminal};
// A file written anew (O_WRONLY | O_CREAT | O_TRUNC), or opened with `flags`
// (as O_RDWR for `1<>name`, O_WRONLY | O_APPEND for `>>name`).
stdio_target file(std::string path, int flags = O_WRONLY | O_CREAT | O_TRUNC);
stdio_target descriptor(int fd);
}  // namespace to

struct launch {
  std::vector<std::string> command;  // its words: program_command(), checker_command() or any other
  std::vector<std::string> args;     // after them
  std::string dir = ".";             // the child's working directory
  std::vector<std::string>
      environment;  // NAME=VALUE, each added to the test's (or put in place of its own; LC_ALL in place of `locale`)
  const char* locale = "C";  // for the programs built here (see below)
  stdio_target in = to::null_device;
  stdio_target out = to::pipe;
  stdio_target err = to::inherited;
  int pipe_size = 0;  // when not 0, output pipes this small (F_SETPIPE_SZ): the child soon waits on its reader
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t address_space_limit = RLIM_INFINITY;
  rlim_t open_files_limit = RLIM_INFINITY;  // RLIMIT_NOFILE: the most descriptors it may hold
  std::vector<int> blocked;                 // signals blocked when the child starts
  bool terminal = false;                    // a new terminal as its controlling terminal, for to::terminal
  bool no_null_device = false;  // /dev empty, in a mount namespace of its own (needs root); else exit status 125
};

struct running {
  pid_t pid = -1;  // -1: it did not start
  int out = -1;    // the read ends of to::pipe outputs
  int err = -1;
  int terminal = -1;  // the master side of its terminal
  bool ended = false;
  int status = -1;  // once ended
};

struct finished {
  int status = -1;  // the exit status, 128 + the signal that ended it, or -1 when it did not start
  std::string out;  // what came through the pipes and the terminal
  std::string err;
  std::string terminal;
};

// Whether this build reserves address space beyond any limit worth setting
// (AddressSanitizer reserves terabytes), so address_space_limit cannot be
// tried on the programs built beside it.
bool address_space_is_reserved();
// The least address space, to 16 KiB, in which `how` runs to exit status
// 0; 0 when it does not within 1 GiB.
rlim_t least_address_space(launch how);

running start(const launch& how);
// Reads the child's pipes and terminal, those still open, to their end, and
// waits for it to end.
finished finish(running& child);
// Whether the child has ended, without waiting; child.status then holds how.
bool has_ended(running& child);
finished run(const launch& how);

// The program under test and brendlum-check, run on `args` in `dir`, their
// standard input /dev/null and standard output a pipe.
launch brendlum(std::vector<std::string> args, std::string dir);
launch brendlum_check(std::vector<std::string> args, std::string dir);
// `how` in an English locale (en_US.UTF-8).
launch in_english(launch how);
// brendlum-repair; the Linux program's journal in `dir`/state unless args
// name one (a Windows program's in its %LOCALAPPDATA%).
launch brendlum_repair(std::vector<std::string> args, std::string dir);

// The programs "built here" are those built beside the tests, or, where the
// environment names them, those of a cross build that the tests started
// from this build check as their own (.ci/cross):
//   BRENDLUM_BUILT_PROGRAM, BRENDLUM_BUILT_CHECKER   brendlum, brendlum-check
//   BRENDLUM_BUILT_FAULT_LIBRARY                     its fault_preload library
//   BRENDLUM_BUILT_EMULATOR                          what runs them, such as
//                                                    "qemu-aarch64-static -L
//                                                    /usr/aarch64-linux-gnu"
//
// The words that start the program under test: the command named by
// BRENDLUM_UNDER_TEST (words separated by spaces, such as
// "wine /path/to/brendlum.exe"), or the program built here, behind the
// emulator that runs it when it was cross-built for another architecture
// (BRENDLUM_EMULATOR, as the cross build was configured; empty otherwise).
std::vector<std::string> program_command();
// The words that start brendlum-check, in the same way
// (BRENDLUM_CHECK_UNDER_TEST).
std::vector<std::string> checker_command();
// brendlum-repair (BRENDLUM_REPAIR_UNDER_TEST, BRENDLUM_BUILT_REPAIRER).
std::vector<std::string> repairer_command();
// True when the program under test, or brendlum-check, is the Linux program
// built beside the tests, not another command named in the environment.
bool program_is_built_here();
bool checker_is_built_here();
// True when `command` starts a Windows program (under Wine): its last word
// names an .exe.
bool starts_windows_program(const std::vector<std::string>& command);
// True when the programs built here run through an emulator (qemu-user, for
// a cross build).
bool runs_emulated();
// The library that, put in front of a program built here with LD_PRELOAD,
// makes the system fail it at chosen moments (support/fault_preload.cc).
std::string fault_library();

// The programs built here, and every command while both are, run in the
// locale "C" (or launch::locale), whatever the tests run in; a command named
// by BRENDLUM_UNDER_TEST or BRENDLUM_CHECK_UNDER_TEST runs in the tests'
// locale as it is, and BRENDLUM_LINE_BREAK=crlf then says that its lines end
// in CR LF. A text with "\n" line breaks as the program under test writes it:
std::string with_line_breaks(const std::string& text);
