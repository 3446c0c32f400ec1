// SPDX-License-Identifier: MIT
#include "launch.h"

#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace to {

// `path` is kept as given; a relative one is joined to the child's directory only when open_target
// opens it.
stdio_target file(std::string path, int flags) {
  return {.how = stdio_target::kind::file, .path = std::move(path), .flags = flags};
}

// `fd` stays the caller's: start() duplicates it for the child and closes only the duplicate, so
// it must still be open when start() is called.
stdio_target descriptor(int fd) { return {.how = stdio_target::kind::descriptor, .fd = fd}; }

}  // namespace to

namespace {

// Splits at white space alone, without quotes or escapes, so a path that holds a space cannot be
// named this way. Null or blank-only text must be told apart by the caller: blanks add no word,
// and null is not allowed.
void append_words(std::vector<std::string>& words, const char* text) {
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
}

// A variable set to the empty string counts as not set.
bool names_another(const char* variable) {
  const char* command = std::getenv(variable);
  return command != nullptr && *command != '\0';
}

// What the environment variable `variable` names, or else `here`.
const char* named_or(const char* variable, const char* here) {
  const char* named = std::getenv(variable);
  return named != nullptr && *named != '\0' ? named : here;
}

// Once BRENDLUM_BUILT_PROGRAM names another program, the configured emulator no longer applies:
// the environment's is used, or none. This one variable decides for the checker and the repairer
// too.
const char* emulator() {
  return names_another("BRENDLUM_BUILT_PROGRAM") ? named_or("BRENDLUM_BUILT_EMULATOR", "") : BRENDLUM_EMULATOR;
}

// The command named in the environment variable `variable`, or the program
// built here (`built`, unless `built_variable` names another) behind the
// emulator.
std::vector<std::string> command_of(const char* variable, const char* built_variable, const char* built) {
  std::vector<std::string> words;
  if (names_another(variable)) {
    append_words(words, std::getenv(variable));
  } else {
    append_words(words, emulator());
    // The program goes in as one word, unlike the emulator's text, so its path may hold spaces.
    words.emplace_back(named_or(built_variable, built));
  }
  return words;
}

// `name` as execve wants it: found in PATH when it holds no slash.
std::string executable(const std::string& name) {
  // Runs in the parent, before the fork, since the child may not allocate memory. The first match
  // in PATH order wins, and an empty entry stands for the current directory. A name not found
  // comes back as it is; execve then looks for it in the child's directory.
  const char* path = std::getenv("PATH");
  if (name.find('/') != std::string::npos || path == nullptr) return name;
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

// Copies the test's environment without the settings that are to be replaced, then appends the
// locale and the additions. Dropping the old ones first keeps a name from standing twice, where
// the program's lookup would decide which value counts.
std::vector<std::string> environment_of(const launch& how) {
  // Both must be built here: with either one named in the environment, every command keeps the
  // tests' own locale.
  const bool built_here = program_is_built_here() && checker_is_built_here();
  const auto replaced = [&](const std::string& setting) {
    if (built_here &&
        (setting.starts_with("LC_ALL=") || setting.starts_with("LC_CTYPE=") || setting.starts_with("LANG=")))
      return true;
    for (const std::string& added : how.environment) {
      // Compares the names up to and including '=', so that "LANG=" does not match "LANGUAGE=".
      // For "LC_ALL=C" find gives 6 and 7 characters are compared. Each addition must hold an '=':
      // without one, find + 1 wraps to 0 and the empty prefix matches every setting.
      if (setting.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> settings;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!replaced(*variable)) settings.emplace_back(*variable);
  }
  const bool own_locale = std::any_of(how.environment.begin(), how.environment.end(),
                                      [](const std::string& added) { return added.starts_with("LC_ALL="); });
  // An LC_ALL among the additions takes the place of how.locale.
  if (built_here && !own_locale) settings.push_back(std::string("LC_ALL=") + how.locale);
  settings.insert(settings.end(), how.environment.begin(), how.environment.end());
  return settings;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged until the exec. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Opens what standard descriptor `fd` of the child goes to; -1 for one that
// is closed. The read end of a pipe goes to *reader.
int open_target(const stdio_target& target, int fd, const launch& how, int terminal, int* reader) {
  switch (target.how) {
    case stdio_target::kind::inherited:
      // Duplicated, so that start() can close every target alike without closing the test's own
      // descriptor. If the test has `fd` closed, this gives -1 and the child finds it closed too.
      return fcntl(fd, F_DUPFD_CLOEXEC, 3);
    case stdio_target::kind::file: {
      const std::string path = target.path.starts_with('/') ? target.path : how.dir + "/" + target.path;
      return open(path.c_str(), target.flags | O_CLOEXEC, 0644);
    }
    case stdio_target::kind::closed:
      return -1;
    case stdio_target::kind::pipe:
    case stdio_target::kind::gone_reader: {
      int ends[2];
      // Close-on-exec from the start, so that no other child started meanwhile keeps a write end
      // open past its exec, which would hold back the end of the output.
      if (pipe2(ends, O_CLOEXEC) != 0) return -1;
      if (how.pipe_size != 0) fcntl(ends[1], F_SETPIPE_SZ, how.pipe_size);
      if (target.how == stdio_target::kind::gone_reader) {
        // With no read end left, a write by the child raises SIGPIPE or fails with EPIPE.
        close(ends[0]);
      } else {
        *reader = ends[0];
      }
      return ends[1];
    }
    case stdio_target::kind::descriptor:
      return fcntl(target.fd, F_DUPFD_CLOEXEC, 3);
    case stdio_target::kind::terminal:
      // Without launch::terminal, `terminal` is -1, the duplication fails, and the child's
      // descriptor is closed.
      return fcntl(terminal, F_DUPFD_CLOEXEC, 3);
  }
  return -1;
}

// In the child, between fork and exec: nothing but async-signal-safe calls.
[[noreturn]] void become_child(const launch& how, const int targets[3], int terminal, const char* path, char** argv,
                               char** envp) {
  if (how.terminal) {
    // Only a session leader can take a controlling terminal, so setsid has to come before
    // TIOCSCTTY.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
  } else {
    // A process group of its own, whose parent is in another: a stop signal
    // stops it (the kernel drops stop signals to an orphaned group).
    setpgid(0, 0);
  }
  // Out of the way of 0, 1 and 2 first, then into place.
  int moved[3];
  // A target may itself be 0, 1 or 2 when the test runs with one of them closed; putting another
  // in place directly could overwrite it. From 10 up, none is in the way.
  for (int fd = 0; fd < 3; ++fd) moved[fd] = targets[fd] < 0 ? -1 : fcntl(targets[fd], F_DUPFD_CLOEXEC, 10);
  for (int fd = 0; fd < 3; ++fd) {
    if (moved[fd] < 0) {
      close(fd);
    } else {
      // dup2 leaves close-on-exec off on the new descriptor, so it survives the exec although its
      // source had it on.
      dup2(moved[fd], fd);
    }
  }
  // Has to follow the dup2 calls, since it closes their sources as well.
  closefrom(3);
  // What the test ignores (SIGIO, SIGXFSZ, ...) is not ignored there;
  // handlers go back to the default at exec.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(signal, &default_action, nullptr);
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : how.blocked) sigaddset(&blocked, signal);
  // Sets the whole mask, not an addition to it: signals the test has blocked but `blocked` does
  // not list are unblocked here.
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  // Just the soft limit is lowered, here and for the address space; a limit that cannot be set
  // ends the child with 124, so that it never runs without it.
  const rlimit file_size{how.file_size_limit, RLIM_INFINITY};
  if (how.file_size_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(124);
  const rlimit address_space{how.address_space_limit, RLIM_INFINITY};
  if (how.address_space_limit != RLIM_INFINITY && setrlimit(RLIMIT_AS, &address_space) != 0) _exit(124);
  // Both soft and hard, so an unprivileged program cannot raise it again. It comes after the
  // descriptors are in place, as the duplicates from 10 up would not fit a small limit.
  const rlimit open_files{how.open_files_limit, how.open_files_limit};
  if (how.open_files_limit != RLIM_INFINITY && setrlimit(RLIMIT_NOFILE, &open_files) != 0) _exit(124);
  // A signal that ends it with a core dump (SIGQUIT, SIGABRT, ...) leaves no
  // core behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (chdir(how.dir.c_str()) != 0) _exit(126);
  // (After the chdir: the test's directory may lie under /dev, in /dev/shm.)
  if (how.no_null_device &&
      (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
       mount("tmpfs", "/dev", "tmpfs", 0, "size=16k") != 0))
    _exit(125);
  // Returns only on failure. The exit statuses tell the steps apart: 124 a limit, 125 the empty
  // /dev, 126 the directory, 127 the exec.
  execve(path, argv, envp);
  _exit(127);
}

// Appends what `fd` has to `into`; false at its end (or on an error), when it
// is closed and set to -1.
bool drain(int& fd, std::string& into) {
  // One read for each call, made after poll has reported the descriptor, so it does not wait for
  // more than is there.
  char chunk[65536];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n > 0) {
    into.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  // Nothing was lost, so the descriptor stays open and the caller polls again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // A terminal's master side reads EIO once the last process on it has gone.
  close(fd);
  fd = -1;
  return false;
}

// As a shell counts: exit(3) gives 3, and an end by SIGKILL (9) gives 137.
int status_of(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1; }

}  // namespace

// Everything that allocates memory (words, environment, path) is made before the fork, because the
// child may then call only async-signal-safe functions. On failure pid stays -1, and finish() may
// still be called: it returns status -1.
running start(const launch& how) {
  running child;
  std::vector<std::string> words = how.command;
  words.insert(words.end(), how.args.begin(), how.args.end());
  if (words.empty()) return child;
  std::vector<char*> argv = pointers_to(words);
  std::vector<std::string> settings = environment_of(how);
  std::vector<char*> envp = pointers_to(settings);
  const std::string path = executable(words.front());

  // Every descriptor the child gets is made here, before the fork.
  int terminal_side = -1;
  if (how.terminal) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 250;
    if (openpty(&child.terminal, &terminal_side, nullptr, nullptr, &size) != 0) return child;
    fcntl(child.terminal, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_side, F_SETFD, FD_CLOEXEC);
  }
  int no_reader = -1;  // (standard input is no pipe to read)
  int targets[3] = {
      open_target(how.in, 0, how, terminal_side, &no_reader),
      open_target(how.out, 1, how, terminal_side, &child.out),
      open_target(how.err, 2, how, terminal_side, &child.err),
  };
  child.pid = fork();
  if (child.pid == 0) become_child(how, targets, terminal_side, path.c_str(), argv.data(), envp.data());
  // The parent must let go of its write ends, and of the terminal's side below: while it held one,
  // finish() would wait for an end of output that never comes.
  for (const int fd : targets) {
    if (fd >= 0) close(fd);
  }
  if (terminal_side >= 0) close(terminal_side);
  if (child.pid < 0) {
    // With no child, every write end is closed by now, so this just empties and closes the read
    // ends.
    finish(child);
    child.pid = -1;
  }
  return child;
}

// waitpid can report a child's end once only, so the status is stored in `child` for later calls
// and for finish().
bool has_ended(running& child) {
  if (child.ended) return true;
  int raw = 0;
  if (child.pid <= 0 || waitpid(child.pid, &raw, WNOHANG) != child.pid) return false;
  child.ended = true;
  child.status = status_of(raw);
  return true;
}

// Reads all three together: reading one to its end first could leave the child stuck on another
// that is full, with both sides waiting. The end of output comes when the last holder of a write
// end is gone, so a process the child leaves behind with its output open keeps this waiting.
finished finish(running& child) {
  finished end;
  int* const fds[3] = {&child.out, &child.err, &child.terminal};
  std::string* const into[3] = {&end.out, &end.err, &end.terminal};
  for (;;) {
    pollfd polled[3];
    int open_fds = 0;
    for (int i = 0; i < 3; ++i) {
      polled[i] = {*fds[i], POLLIN, 0};  // poll passes over a negative one
      if (*fds[i] >= 0) ++open_fds;
    }
    if (open_fds == 0) break;
    if (poll(polled, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 3; ++i) {
      // Any event counts, not POLLIN alone: a hang-up with nothing left to read comes as POLLHUP,
      // and the read in drain then closes the descriptor.
      if (polled[i].revents != 0) drain(*fds[i], *into[i]);
    }
  }
  for (int* fd : fds) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // Skipped when has_ended() has already collected the child, whose stored status is used instead.
  if (!child.ended && child.pid > 0) {
    int raw = 0;
    while (waitpid(child.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    child.ended = true;
    child.status = status_of(raw);
  }
  end.status = child.status;
  return end;
}

finished run(const launch& how) {
  running child = start(how);
  return finish(child);
}

launch brendlum(std::vector<std::string> args, std::string dir) {
  launch how;
  how.command = program_command();
  how.args = std::move(args);
  how.dir = std::move(dir);
  return how;
}

launch brendlum_check(std::vector<std::string> args, std::string dir) {
  launch how = brendlum(std::move(args), std::move(dir));
  how.command = checker_command();
  return how;
}

launch in_english(launch how) {
  // LC_ALL, which decides before LC_MESSAGES and LANG.
  how.environment.emplace_back("LC_ALL=en_US.UTF-8");
  return how;
}

launch brendlum_repair(std::vector<std::string> args, std::string dir) {
  launch how = brendlum(std::move(args), std::move(dir));
  how.command = repairer_command();
  // Taken from how.dir, as `dir` has been moved from by now.
  how.environment.push_back("XDG_STATE_HOME=" + how.dir + "/state");
  return how;
}

std::vector<std::string> program_command() {
  return command_of("BRENDLUM_UNDER_TEST", "BRENDLUM_BUILT_PROGRAM", BRENDLUM_EXE);
}

std::vector<std::string> checker_command() {
  return command_of("BRENDLUM_CHECK_UNDER_TEST", "BRENDLUM_BUILT_CHECKER", BRENDLUM_CHECK_EXE);
}

std::vector<std::string> repairer_command() {
  return command_of("BRENDLUM_REPAIR_UNDER_TEST", "BRENDLUM_BUILT_REPAIRER", BRENDLUM_REPAIR_EXE);
}

bool program_is_built_here() { return !names_another("BRENDLUM_UNDER_TEST"); }

bool checker_is_built_here() { return !names_another("BRENDLUM_CHECK_UNDER_TEST"); }

// The comparison is case-sensitive, and a last word that is nothing but ".exe" does not count.
bool starts_windows_program(const std::vector<std::string>& command) {
  return !command.empty() && command.back().size() > 4 && command.back().ends_with(".exe");
}

// A configured emulator of blanks alone counts as none, just as append_words makes no word of it.
bool runs_emulated() { return std::string(emulator()).find_first_not_of(' ') != std::string::npos; }

std::string fault_library() { return named_or("BRENDLUM_BUILT_FAULT_LIBRARY", BRENDLUM_FAULT_PRELOAD); }

// Turns "a\nb\n" into "a\r\nb\r\n"; any value of the variable but "crlf" leaves the text alone.
std::string with_line_breaks(const std::string& text) {
  const char* style = std::getenv("BRENDLUM_LINE_BREAK");
  if (style == nullptr || std::string(style) != "crlf") return text;
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool address_space_is_reserved() {
#if defined(__SANITIZE_ADDRESS__)
  // GCC defines the macro, Clang answers through __has_feature. That test has an #if of its own
  // because a preprocessor without __has_feature could not parse the call in the same condition.
  constexpr bool reserved = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  constexpr bool reserved = true;
#else
  constexpr bool reserved = false;
#endif
#else
  constexpr bool reserved = false;
#endif
  return reserved;
}

// Bisects between 1 MiB, taken as too little without a try, and 1 GiB, which must succeed. `high`
// is always a limit that worked. This holds only if more space never makes a run fail. The gap of
// 1023 MiB is at most 16384 bytes after 16 halvings, so `how` is run 17 times and must bear
// repeating.
rlim_t least_address_space(launch how) {
  const auto runs_within = [&how](rlim_t limit) {
    how.address_space_limit = limit;
    return run(how).status == 0;
  };
  rlim_t low = 1 << 20;
  rlim_t high = rlim_t{1} << 30;
  if (!runs_within(high)) return 0;
  while (high - low > 16384) {
    const rlim_t middle = low + (high - low) / 2;
    (runs_within(middle) ? high : low) = middle;
  }
  return high;
}
