// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// Runs the program under test with `args` in `directory` and returns what it
// printed on standard output; *status gets its exit status (-1 when it did
// not exit normally).
//
// The program is the one built beside the tests, unless BRENDLUM_UNDER_TEST
// names another command (words separated by spaces, such as
// "wine /path/to/brendlum.exe"); BRENDLUM_LINE_BREAK=crlf then says that its
// lines end in CR LF.
std::string run_program(const std::vector<std::string>& args, const std::string& directory, int* status);

// The same for brendlum-check: the one built beside the tests, unless
// BRENDLUM_CHECK_UNDER_TEST names another command.
std::string run_checker(const std::vector<std::string>& args, const std::string& directory, int* status);

// The same for any command, given as its words.
std::string run_command(std::vector<std::string> words, const std::vector<std::string>& args,
                        const std::string& directory, int* status);

// The programs built here run in the locale "C", whatever the tests run in,
// unless another is asked for (as "C.UTF-8"); a program named by
// BRENDLUM_UNDER_TEST or BRENDLUM_CHECK_UNDER_TEST runs in the tests'
// environment as it is. The environment for such a child, as for execve.
std::vector<char*> child_environment(const char* locale = "C");
// run_command and run_checker in `locale`.
std::string run_command_in(const char* locale, std::vector<std::string> words, const std::vector<std::string>& args,
                           const std::string& directory, int* status);
std::string run_checker_in(const char* locale, const std::vector<std::string>& args, const std::string& directory,
                           int* status);

// The words that start the program under test: BRENDLUM_UNDER_TEST's, or the
// program built beside the tests, behind the emulator that runs it when it was
// cross-built for another architecture (BRENDLUM_EMULATOR, such as
// "qemu-aarch64-static -L /usr/aarch64-linux-gnu"; empty otherwise).
std::vector<std::string> program_command();
// The words that start brendlum-check, in the same way.
std::vector<std::string> checker_command();
// True when the checker under test is the Linux program built beside the
// tests, not another command named by BRENDLUM_CHECK_UNDER_TEST.
bool checker_is_built_here();
// True when the programs built here run through an emulator (qemu-user, for
// a cross build).
bool runs_emulated();

// A text with "\n" line breaks as the program under test writes it.
std::string with_line_breaks(const std::string& text);
