// SPDX-License-Identifier: MIT
#include "run_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// Starts a program as a child process, collects its standard output through a pipe and hands back
// its exit status. The command comes from an environment variable or, failing that, from the paths
// built in, and the run functions all end in run_command_in. That one changes the working
// directory of the whole test process around the spawn, so no other thread may rely on relative
// paths meanwhile.
void append_words(std::vector<std::string>& words, const char* text) {
  // Splits at white space only; quotes have no meaning, so a path with a space in it becomes two
  // words.
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
}

// The command named in the environment variable `variable`, or `built`
// behind the emulator.
std::vector<std::string> command_of(const char* variable, const char* built) {
  std::vector<std::string> words;
  // A variable that is set but empty counts as not set.
  if (const char* command = std::getenv(variable); command != nullptr && *command != '\0') {
    append_words(words, command);
  } else {
    // An emulator text that is empty or blank adds no words, and the program then comes first.
    append_words(words, BRENDLUM_EMULATOR);
    words.emplace_back(built);
  }
  return words;
}

}  // namespace

std::vector<std::string> program_command() { return command_of("BRENDLUM_UNDER_TEST", BRENDLUM_EXE); }

std::vector<std::string> checker_command() { return command_of("BRENDLUM_CHECK_UNDER_TEST", BRENDLUM_CHECK_EXE); }

bool runs_emulated() { return std::string(BRENDLUM_EMULATOR).find_first_not_of(' ') != std::string::npos; }

bool checker_is_built_here() {
  const char* command = std::getenv("BRENDLUM_CHECK_UNDER_TEST");
  return command == nullptr || *command == '\0';
}

std::string run_program(const std::vector<std::string>& args, const std::string& directory, int* status) {
  return run_command(program_command(), args, directory, status);
}

std::string run_checker(const std::vector<std::string>& args, const std::string& directory, int* status) {
  return run_command(checker_command(), args, directory, status);
}

std::vector<char*> child_environment(const char* locale) {
  static std::vector<std::string> settings;  // owns the texts of the last environment made
  std::vector<char*> environment;
  const bool built_here = checker_is_built_here() && command_of("BRENDLUM_UNDER_TEST", "").size() == 1;
  // The pointers returned by the call before go stale here, so an environment must be used before
  // the next one is made.
  settings.clear();
  if (built_here) settings.push_back(std::string("LC_ALL=") + locale);
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    // LC_ALL outranks the other two, and dropping the inherited one leaves the child a single
    // LC_ALL.
    if (built_here && (text.starts_with("LC_ALL=") || text.starts_with("LC_CTYPE=") || text.starts_with("LANG=")))
      continue;
    environment.push_back(*variable);
  }
  // Pointers are taken only after the last push_back, since a growing vector would move the texts.
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  return environment;
}

std::string run_checker_in(const char* locale, const std::vector<std::string>& args, const std::string& directory,
                           int* status) {
  return run_command_in(locale, checker_command(), args, directory, status);
}

std::string run_command(std::vector<std::string> words, const std::vector<std::string>& args,
                        const std::string& directory, int* status) {
  return run_command_in("C", std::move(words), args, directory, status);
}

std::string run_command_in(const char* locale, std::vector<std::string> words, const std::vector<std::string>& args,
                           const std::string& directory, int* status) {
  // argv points into `words`, so the list must be complete before the pointers are taken and stay
  // untouched until the spawn.
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in order: the pipe has to become standard output before its
  // original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  // A program that reads standard input meets its end at once instead of waiting on the tests'
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  // posix_spawn has no portable way to set the child's directory: change ours
  // around the spawn.
  std::string here;
  if (char* cwd = getcwd(nullptr, 0)) {
    here = cwd;
    std::free(cwd);
  }
  pid_t pid = -1;
  const bool moved = chdir(directory.c_str()) == 0;
  std::vector<char*> environment = child_environment(locale);
  // When the directory can't be entered nothing is started, and *status ends as -1 with an empty
  // text.
  const int spawned = moved ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()) : -1;
  // Going on in the wrong directory would mislead every later test that uses a relative path.
  if (moved && chdir(here.c_str()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  // The pipe reports its end only when no write end is open, so ours has to go before the loop
  // reads.
  close(out[1]);

  std::string text;
  char chunk[65536];
  // Reading comes before waitpid because a child that prints more than the pipe holds would block,
  // and the wait would never end.
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) != 0;) {
    if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
  }
  close(out[0]);
  *status = -1;
  int raw = 0;
  if (spawned == 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) *status = WEXITSTATUS(raw);
  return text;
}

std::string with_line_breaks(const std::string& text) {
  const char* style = std::getenv("BRENDLUM_LINE_BREAK");
  if (style == nullptr || std::string(style) != "crlf") return text;
  std::string out;
  for (const char c : text) {
    // "a\nb\n" becomes "a\r\nb\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
