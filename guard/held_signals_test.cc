// SPDX-License-Identifier: MIT
#include "held_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "end_request.h"

namespace {

// A child that holds signals around its "stores", and is sent `signal` in
// the middle of them: it writes "a" before end_stores(), "b" after it. What
// it wrote, and how it ended.
struct outcome {
  std::string written;
  std::string written_when_stopped;
  int raw_status = 0;
};

std::string read_what_is_there(int fd) {
  std::string got;
  for (char c = 0; read(fd, &c, 1) == 1;) got += c;
  return got;
}

outcome hold_and_send(int signal, bool continue_it) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // A process group of its own, whose parent is in another: a stop signal
    // stops it (the kernel drops one to an orphaned group).
    setpgid(0, 0);
    close(ends[0]);
    hold_signals_during_stores(nullptr);
    begin_stores();
    raise(signal);
    // cppcheck-suppress unreachableCode ; held back, raise() returns
    if (write(ends[1], "a", 1) != 1) _exit(3);
    end_stores();
    if (write(ends[1], "b", 1) != 1) _exit(3);
    _exit(0);
  }
  close(ends[1]);
  outcome result;
  waitpid(child, &result.raw_status, WUNTRACED);
  if (WIFSTOPPED(result.raw_status)) {
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    result.written_when_stopped = read_what_is_there(ends[0]);
    result.written = result.written_when_stopped;
    fcntl(ends[0], F_SETFL, 0);
    if (continue_it) kill(child, SIGCONT);
    waitpid(child, &result.raw_status, 0);
  }
  result.written += read_what_is_there(ends[0]);
  close(ends[0]);
  return result;
}

// Whether this build has a handler of its own for `signal` (a sanitizer's),
// which the program leaves in place.
bool handled_by_the_build(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_DFL;
}

// Raised, as another process would send them (si_code <= 0): those that dump
// core and the faults' signals too.
TEST(held_signals, an_ending_signal_takes_effect_right_after_the_stores) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGRTMIN + 2, SIGABRT, SIGSYS, SIGTRAP, SIGXCPU,
                           SIGSEGV, SIGFPE, SIGILL}) {
    SCOPED_TRACE(signal);
    if (handled_by_the_build(signal)) continue;
    const outcome o = hold_and_send(signal, false);
    EXPECT_EQ(o.written, "a") << "the stores were not finished, or the program went on after them";
    EXPECT_TRUE(WIFSIGNALED(o.raw_status) && WTERMSIG(o.raw_status) == signal) << "not ended by the signal";
  }
}

// Corrections nest (a swap inside a whole correction): the signal waits for
// the outermost end.
TEST(held_signals, a_signal_waits_for_the_outermost_end) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    hold_signals_during_stores(nullptr);
    begin_stores();
    begin_stores();
    raise(SIGTERM);
    // cppcheck-suppress unreachableCode ; held back, raise() returns
    end_stores();
    if (write(ends[1], "a", 1) != 1) _exit(3);
    end_stores();
    _exit(0);
  }
  close(ends[1]);
  int raw = 0;
  waitpid(child, &raw, 0);
  EXPECT_EQ(read_what_is_there(ends[0]), "a");
  close(ends[0]);
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
}

int written_out_to = -1;
void write_out_w() {
  if (write(written_out_to, "w", 1) != 1) _exit(3);
}

// Once the program writes out before an end (end_request.h), the first
// ending signal, in the middle of the stores, lets the program go on after
// them ("b") until it asks: then it writes out ("w") and ends by the signal.
// A second one ends it right after the stores, as without that.
TEST(held_signals, an_end_asked_for_waits_for_the_program_a_second_signal_does_not) {
  for (const int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      written_out_to = ends[1];
      before_end(write_out_w);
      hold_signals_during_stores(nullptr);
      begin_stores();
      for (int i = 0; i < signals; ++i) raise(SIGTERM);
      // cppcheck-suppress unreachableCode ; held back, raise() returns
      if (write(ends[1], "a", 1) != 1) _exit(3);
      end_stores();
      if (write(ends[1], "b", 1) != 1) _exit(3);
      end_if_asked();
      _exit(0);
    }
    close(ends[1]);
    int raw = 0;
    waitpid(child, &raw, 0);
    EXPECT_EQ(read_what_is_there(ends[0]), signals == 1 ? "abw" : "a");
    close(ends[0]);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
  }
}

// A real fault of the program's own is no request to end: it is not held
// back, and ends the program by its signal at once.
TEST(held_signals, a_real_fault_keeps_its_default) {
  if (handled_by_the_build(SIGSEGV)) GTEST_SKIP() << "a sanitizer handles SIGSEGV";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    hold_signals_during_stores(nullptr);
    begin_stores();
    // A store into memory that may not be written.
    void* const locked = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (locked == MAP_FAILED) _exit(4);
    *static_cast<volatile int*>(locked) = 1;
    if (write(ends[1], "a", 1) != 1) _exit(3);
    end_stores();
    _exit(0);
  }
  close(ends[1]);
  int raw = 0;
  waitpid(child, &raw, 0);
  EXPECT_EQ(read_what_is_there(ends[0]), "") << "the program went on after the fault";
  close(ends[0]);
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGSEGV);
}

TEST(held_signals, a_stop_takes_effect_right_after_the_stores_and_the_program_goes_on) {
  for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(signal);
    const outcome o = hold_and_send(signal, true);
    EXPECT_EQ(o.written_when_stopped, "a") << "stopped before the stores were done";
    EXPECT_EQ(o.written, "ab");
    EXPECT_TRUE(WIFEXITED(o.raw_status) && WEXITSTATUS(o.raw_status) == 0);
  }
}

// A program started with a signal ignored (nohup, a shell's background job)
// keeps it ignored.
TEST(held_signals, an_ignored_signal_stays_ignored) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGHUP, SIG_IGN);
    hold_signals_during_stores(nullptr);
    raise(SIGHUP);
    // cppcheck-suppress unreachableCode ; ignored, raise() returns
    begin_stores();
    raise(SIGHUP);
    // cppcheck-suppress unreachableCode ; ignored, raise() returns
    end_stores();
    _exit(0);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
}

}  // namespace
