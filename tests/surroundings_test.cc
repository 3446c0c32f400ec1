// SPDX-License-Identifier: MIT
// The built program when its surroundings misbehave: started with standard
// descriptors closed, its reader gone, its report unwritable, a file size
// limit inside a checksum, a close that reports lost writes, and another
// program changing a file while the walk is in it. Whatever happens, no byte
// of a file changes but to a right checksum, a checksum is never left half
// written, a file is never made longer, and the next named file is mended.
//
// The races are not left to luck. The program is held where it waits for
// the reader of its report (a pipe the test does not read yet) while the test
// acts as the other program; or a library put in front of it with LD_PRELOAD
// acts at the moment of a write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"
#include "run_program.h"

namespace {

const std::string in_use = "Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n";
const std::string report_in_file =
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Die Dateien werden trotzdem "
    "untersucht und korrigiert.\n";
const std::string replaced =
    "Datei wurde waehrend der Untersuchung ersetzt! Die Korrekturen oben gingen an die alte Datei.\n";

std::string report_lost(int error) {
  return std::string("Fehler beim Schreiben der Ausgabe (") + std::strerror(error) +
         ")! Die Dateien werden trotzdem untersucht und korrigiert.\n";
}
std::string not_saved(int error) {
  return std::string("Fehler beim Schliessen (") + std::strerror(error) +
         ")! Korrekturen dieser Datei vielleicht nicht gespeichert.\n";
}

// Where a standard descriptor of the program goes.
enum class stream_to {
  file,         // a file the test reads afterwards
  closed,       // closed when the program starts
  full_disk,    // /dev/full
  gone_reader,  // a pipe whose reader has gone
  pipe,         // a pipe the test reads (standard output only)
  walked,       // a.ogg, open for reading and writing (1<>a.ogg)
  appended,     // a.ogg, open for appending (>>a.ogg)
};

struct launch {
  std::vector<std::string> args;
  stream_to in = stream_to::file;
  stream_to out = stream_to::file;
  stream_to err = stream_to::file;
  rlim_t file_size_limit = RLIM_INFINITY;
  std::vector<std::string> environment;  // NAME=VALUE, added to the test's own
  rlim_t address_space_limit = RLIM_INFINITY;
  std::vector<int> blocked;     // signals blocked when the program starts
  bool no_null_device = false;  // /dev empty, in a mount namespace of its own (needs root)
};

struct running {
  pid_t pid = -1;
  int out_pipe = -1;  // read end, with stream_to::pipe
};

// Starts the program in `dir`. In the child, SIGPIPE and SIGXFSZ are back to
// their default, which ends a process: the program must deal with them.
running start(const launch& how, const std::string& dir) {
  std::vector<std::string> words = program_command();
  words.insert(words.end(), how.args.begin(), how.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  env_strings.insert(env_strings.end(), how.environment.begin(), how.environment.end());
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Every descriptor the child gets is made here, before the fork.
  int targets[3] = {-1, -1, -1};
  running child;
  const stream_to kinds[3] = {how.in, how.out, how.err};
  const char* files[3] = {"/dev/null", "out.txt", "err.txt"};
  for (int fd = 0; fd < 3; ++fd) {
    switch (kinds[fd]) {
      case stream_to::file:
        targets[fd] = fd == 0 ? open(files[0], O_RDONLY)
                              : open((dir + "/" + files[fd]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      case stream_to::closed:
        break;
      case stream_to::full_disk:
        targets[fd] = open("/dev/full", O_WRONLY);
        break;
      case stream_to::walked:
        targets[fd] = open((dir + "/a.ogg").c_str(), O_RDWR);
        break;
      case stream_to::appended:
        targets[fd] = open((dir + "/a.ogg").c_str(), O_WRONLY | O_APPEND);
        break;
      case stream_to::gone_reader:
      case stream_to::pipe: {
        int ends[2];
        if (pipe(ends) != 0) return child;
        targets[fd] = ends[1];
        if (kinds[fd] == stream_to::gone_reader) {
          close(ends[0]);
        } else {
          // As small as a pipe gets, so that the program soon waits on it.
          fcntl(ends[1], F_SETPIPE_SZ, 4096);
          child.out_pipe = ends[0];
        }
        break;
      }
    }
  }
  const rlimit limit{how.file_size_limit, RLIM_INFINITY};
  child.pid = fork();
  if (child.pid == 0) {
    // Out of the way of 0, 1 and 2 first, then into place.
    int moved[3];
    for (int fd = 0; fd < 3; ++fd) moved[fd] = targets[fd] < 0 ? -1 : fcntl(targets[fd], F_DUPFD_CLOEXEC, 10);
    for (int fd = 0; fd < 3; ++fd) {
      if (moved[fd] < 0) {
        close(fd);
      } else {
        dup2(moved[fd], fd);
      }
    }
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    // A process group of its own, whose parent is in another: a stop signal
    // stops it (the kernel drops stop signals to an orphaned group).
    setpgid(0, 0);
    if (how.file_size_limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);

    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : how.blocked) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    const rlimit address_space{how.address_space_limit, RLIM_INFINITY};
    if (how.address_space_limit != RLIM_INFINITY) setrlimit(RLIMIT_AS, &address_space);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // (After the chdir: the test's directory may lie under /dev, in /dev/shm.)
    if (how.no_null_device &&
        (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount("tmpfs", "/dev", "tmpfs", 0, "size=16k") != 0))
      _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  for (const int fd : targets) {
    if (fd >= 0) close(fd);
  }
  return child;
}

// The exit status, or 128 + the signal that ended the program.
int finish(running& child, std::string* piped = nullptr) {
  if (child.out_pipe >= 0) {
    char chunk[65536];
    for (ssize_t n; (n = read(child.out_pipe, chunk, sizeof chunk)) != 0;) {
      if (n > 0 && piped != nullptr) piped->append(chunk, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    close(child.out_pipe);
    child.out_pipe = -1;
  }
  int raw = 0;
  if (waitpid(child.pid, &raw, 0) != child.pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Waits until the program's pipe is full: it cannot go on before the test
// reads.
void wait_until_full(const running& child) {
  for (;;) {
    int queued = 0;
    if (ioctl(child.out_pipe, FIONREAD, &queued) != 0) return;
    if (queued >= fcntl(child.out_pipe, F_GETPIPE_SZ)) return;
    usleep(1000);
  }
}

// Waits until the program has taken `signal` that was sent to it: it is no
// longer pending.
void wait_until_taken(const running& child, int signal) {
  const unsigned long long bit = 1ULL << (signal - 1);
  for (int tries = 0; tries < 5000; ++tries) {
    std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
    unsigned long long pending = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
        pending |= std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    }
    if ((pending & bit) == 0) return;
    usleep(1000);
  }
}

// Why leases cannot be had for files in `dir`, or empty when they can.
std::string why_no_lease(const std::string& dir) {
  const std::string path = dir + "/lease-probe";
  write_file(path, "x");
  const int fd = open(path.c_str(), O_RDWR);
  std::string why;
  if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0) why = std::string("no write lease here: ") + std::strerror(errno);
  close(fd);
  unlink(path.c_str());
  return why;
}

struct surroundings : testing::Test {
  std::string dir = make_temp_dir();
  // a.ogg: wrong, right, wrong, wrong and right pages, then enough small
  // pages, every third one wrong, that its report fills a stream's buffer
  // while the file is open.
  std::vector<std::string> pages_right;
  std::vector<std::string> pages_found;
  // next.ogg, named after it: still walked and mended.
  std::string good = make_page({100, 3}, 2, 0, 6);
  std::string right = make_page({255, 255, 40}, 2, 1, 7);
  std::string wrong = spoil_checksum(right, 2);

  void SetUp() override {
    const char* other = std::getenv("BRENDLUM_UNDER_TEST");
    if (other != nullptr && *other != '\0')
      GTEST_SKIP() << "these cases need the Linux program itself, not one run through BRENDLUM_UNDER_TEST";
    pages_right = {make_page({255, 255, 255}, 1, 0, 1), make_page({200}, 1, 1, 2), make_page({255, 100}, 1, 2, 3),
                   make_page({}, 1, 3, 4), make_page({10}, 1, 4, 5)};
    pages_found = {spoil_checksum(pages_right[0], 1), pages_right[1], spoil_checksum(pages_right[2], 0),
                   spoil_checksum(pages_right[3], 0), pages_right[4]};
    for (std::uint32_t i = 5; i < 400; ++i) {
      pages_right.push_back(make_page({static_cast<int>(i % 7)}, 1, i, i));
      pages_found.push_back(i % 3 == 0 ? spoil_checksum(pages_right.back(), static_cast<int>(i % 4))
                                       : pages_right.back());
    }
    write_file(dir + "/a.ogg", joined(pages_found));
    write_file(dir + "/next.ogg", good + wrong);
  }

  static std::string joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const std::string& p : pages) all += p;
    return all;
  }

  std::string a_walk() const {
    std::string lines = examining("a.ogg");
    for (std::size_t i = 0; i < pages_right.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      lines += pages_found[i] == pages_right[i] ? ok(n, pages_right[i]) : corrected(n, pages_found[i], pages_right[i]);
    }
    return lines;
  }
  std::string next_walk() const { return examining("next.ogg") + ok(1, good) + corrected(2, wrong, right); }

  void expect_next_mended() const { EXPECT_EQ(read_file(dir + "/next.ogg"), good + right) << "next.ogg"; }
};

TEST_F(surroundings, the_files_are_mended_whatever_becomes_of_the_report) {
  const std::string mended = joined(pages_right);
  // right.ogg, between the two, needs no correction.
  write_file(dir + "/right.ogg", good);
  const std::string rest = examining("right.ogg") + ok(1, good) + next_walk();
  const std::string whole_report = banner + a_walk() + rest;

  // Past this file size limit, two bytes into the checksum of a.ogg's third
  // page, no write can go; next.ogg is smaller.
  const rlim_t limit = pages_found[0].size() + pages_found[1].size() + 22 + 2;
  ASSERT_LT(good.size() + wrong.size(), limit);
  ASSERT_NE(pages_found[2].substr(22, 2), pages_right[2].substr(22, 2));
  std::string limited_report = banner + examining("a.ogg");
  std::string limited_file;
  for (std::size_t i = 0, at = 0; i < pages_right.size(); at += pages_right[i++].size()) {
    const int n = static_cast<int>(i) + 1;
    const bool mendable = at + 26 <= static_cast<std::size_t>(limit);
    if (pages_found[i] == pages_right[i])
      limited_report += ok(n, pages_right[i]);
    else if (mendable)
      limited_report += corrected(n, pages_found[i], pages_right[i]);
    else
      limited_report += failed(n, pages_found[i], pages_right[i]);
    limited_file += mendable ? pages_right[i] : pages_found[i];
  }
  limited_report += rest;

  // Closing a.ogg and right.ogg reports a failed write-back; only a.ogg was
  // written to.
  const std::vector<std::string> close_fails = {std::string("LD_PRELOAD=") + BRENDLUM_FAULT_PRELOAD,
                                                "BRENDLUM_CLOSE_FAILS=a.ogg,right.ogg"};
  const std::string close_fails_report = banner + a_walk() + not_saved(EDQUOT) + rest;

  using s = stream_to;
  const rlim_t no_limit = RLIM_INFINITY;
  const struct {
    const char* name;
    stream_to in, out, err;
    rlim_t limit;
    std::vector<std::string> environment;
    int status;
    std::string out_text;  // when standard output is a pipe
    std::string err_text;  // when standard error is a file
    std::string a_after;
  } cases[] = {
      // clang-format off
      {"standard output closed",          s::file,   s::closed,      s::file,   no_limit, {}, 1, "", report_lost(EBADF), mended},
      {"all three closed",                s::closed, s::closed,      s::closed, no_limit, {}, 1, "", "", mended},
      {"standard input and error closed", s::closed, s::pipe,        s::closed, no_limit, {}, 0, whole_report, "", mended},
      {"the reader gone",                 s::file,   s::gone_reader, s::file,   no_limit, {}, 0, "", "", mended},
      {"standard output on a full disk",  s::file,   s::full_disk,   s::file,   no_limit, {}, 1, "", report_lost(ENOSPC), mended},
      // (Standard output is a pipe: the limit would cut a report into a file short.)
      {"the file size limit inside a checksum",
                                          s::file,   s::pipe,        s::file,   limit, {}, 0, limited_report, "", limited_file},
      {"closing reports a failed write-back",
                                          s::file,   s::pipe,        s::file,   no_limit, close_fails, 0, close_fails_report, "", mended},
      // Nothing may go into a.ogg through a descriptor the shell opened on it.
      {"standard output is a.ogg",        s::file,   s::walked,      s::file,   no_limit, {}, 1, "", report_in_file, mended},
      {"standard output appends to a.ogg",s::file,   s::appended,    s::file,   no_limit, {}, 1, "", report_in_file, mended},
      {"standard error is a.ogg, output a full disk",
                                          s::file,   s::full_disk,   s::walked, no_limit, {}, 1, "", "", mended},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/a.ogg", joined(pages_found));
    write_file(dir + "/next.ogg", good + wrong);
    launch how;
    how.args = {"a.ogg", "right.ogg", "next.ogg"};
    how.in = c.in;
    how.out = c.out;
    how.err = c.err;
    how.file_size_limit = c.limit;
    how.environment = c.environment;
    running child = start(how, dir);
    ASSERT_GT(child.pid, 0);
    std::string out;
    EXPECT_EQ(finish(child, &out), c.status);
    EXPECT_EQ(out, c.out_text);
    if (c.err == s::file) {
      EXPECT_EQ(read_file(dir + "/err.txt"), c.err_text);
    }
    EXPECT_TRUE(read_file(dir + "/a.ogg") == c.a_after) << "a.ogg holds other bytes";
    EXPECT_EQ(read_file(dir + "/right.ogg"), good) << "right.ogg";
    expect_next_mended();
  }

  // With no file named, the whole report waits in the stream's buffer until
  // the end: a failure to write it is found there, too.
  launch usage;
  usage.out = s::full_disk;
  running child = start(usage, dir);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(finish(child), 1);
  EXPECT_EQ(read_file(dir + "/err.txt"), report_lost(ENOSPC));
}

// With little memory, a run either walks and mends every file, or says so
// on standard error before it touches any: the walk takes no memory that
// could fail once it runs, so no report of files already mended is lost.
TEST_F(surroundings, with_too_little_memory_no_file_is_touched) {
  auto run_within = [&](rlim_t limit, const std::vector<std::string>& args, std::string* out) {
    launch how;
    how.args = args;
    how.out = stream_to::pipe;
    how.address_space_limit = limit;
    running child = start(how, dir);
    out->clear();
    return finish(child, out);
  };
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
  // The least address space, to 16 KiB, in which the program starts.
  rlim_t low = 1 << 20;
  rlim_t high = rlim_t{1} << 30;
  std::string out;
  if (run_within(high, {}, &out) != 0) GTEST_SKIP() << "the program does not start within 1 GiB of address space";
  while (high - low > 16384) {
    const rlim_t middle = low + (high - low) / 2;
    (run_within(middle, {}, &out) == 0 ? high : low) = middle;
  }
  // From there up, in steps of 16 KiB, until the walk runs.
  for (rlim_t limit = high;; limit += 16384) {
    SCOPED_TRACE(limit);
    ASSERT_LT(limit, high + (rlim_t{16} << 20)) << "no walk within 16 MiB more than it takes to start";
    write_file(dir + "/err.txt", "");
    const int status = run_within(limit, {"a.ogg", "next.ogg"}, &out);
    if (status == 0) {
      EXPECT_TRUE(out == banner + a_walk() + next_walk()) << "the report is not whole";
      EXPECT_TRUE(read_file(dir + "/a.ogg") == joined(pages_right)) << "a.ogg was not mended";
      expect_next_mended();
      break;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_file(dir + "/err.txt"), "Zu wenig Speicher! Nicht jede Datei wurde untersucht.\n");
    EXPECT_TRUE(read_file(dir + "/a.ogg") == joined(pages_found)) << "a.ogg was touched";
    if (HasFailure()) break;
  }
}

// In a container without /dev/null, a closed standard output cannot be held:
// no file is opened, and standard error says why.
TEST_F(surroundings, without_a_null_device_a_closed_output_is_said) {
  launch how;
  how.args = {"a.ogg"};
  how.out = stream_to::closed;
  how.no_null_device = true;
  running child = start(how, dir);
  const int status = finish(child);
  if (status == 125) GTEST_SKIP() << "no mount namespace of its own here (needs root)";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read_file(dir + "/err.txt"), std::string("Kann geschlossene Standardkanaele nicht belegen (") +
                                             std::strerror(ENOENT) + ")! Keine Datei untersucht.\n");
  EXPECT_TRUE(read_file(dir + "/a.ogg") == joined(pages_found)) << "a.ogg was written to";
}

// Many pages of 27 bytes, all wrong: the walk holds thousands of them in its
// buffer at once and prints their lines in parts, so it waits on a full pipe
// in the middle of the pages it has read.
struct another_program : surroundings {
  std::string small_right = make_page({}, 3, 0, 8);
  std::string small_wrong = spoil_checksum(small_right, 1);
  std::size_t count = 20000;
  std::string file;
  // What the other program writes in its place.
  std::string other_content;

  void SetUp() override {
    surroundings::SetUp();
    if (IsSkipped()) return;
    for (std::size_t i = 0; i < count; ++i) file += small_wrong;
    for (std::size_t i = 0; i < count; ++i) other_content += spoil_checksum(make_page({}, 4, 0, 9), 2);
    write_file(dir + "/a.ogg", file);
  }

  // Runs the program on a.ogg and next.ogg, acts as `act` says once the
  // program waits on its reader, and returns its report.
  template <typename Act>
  std::string run_and(Act act, int* status, launch how = {}) {
    how.args = {"a.ogg", "next.ogg"};
    how.out = stream_to::pipe;
    running child = start(how, dir);
    EXPECT_GT(child.pid, 0);
    wait_until_full(child);
    act(child);
    std::string out;
    *status = finish(child, &out);
    return out;
  }

  // Runs `act`, which waits for the walk to let go of its lease: it must not
  // wait for the kernel to take the lease away, after the lease break time.
  template <typename Act>
  static void soon(Act act) {
    const auto start_time = std::chrono::steady_clock::now();
    act();
    std::ifstream break_time("/proc/sys/fs/lease-break-time");
    int seconds = 45;
    break_time >> seconds;
    EXPECT_LT(std::chrono::steady_clock::now() - start_time, std::chrono::seconds(seconds))
        << "the other program waited for the kernel to break the lease";
  }

  // The report of a whole walk of a.ogg, every page corrected.
  std::string whole_walk() const {
    std::string out = banner + examining("a.ogg");
    for (std::size_t i = 0; i < count; ++i) out += corrected(static_cast<int>(i) + 1, small_wrong, small_right);
    return out;
  }

  // The report when the walk of a.ogg stops at a page after corrections to
  // the pages before it, at least `at_least` of them.
  void expect_stopped(const std::string& out, int at_least = 1) const {
    const std::string head = banner + examining("a.ogg");
    ASSERT_EQ(out.substr(0, head.size()), head);
    std::size_t at = head.size();
    int page = 1;
    for (std::string line; out.compare(at, (line = corrected(page, small_wrong, small_right)).size(), line) == 0;
         ++page)
      at += line.size();
    EXPECT_GT(page, at_least) << "too few pages corrected before the other program acted";
    EXPECT_EQ(out.substr(at), page_line(page, in_use) + next_walk());
  }
};

// The lease makes the other program's truncate wait until the walk lets go,
// which it does at once, though it waits on its reader; then it writes
// nothing more.
TEST_F(another_program, truncating_the_file_waits_for_the_walk_and_is_not_undone) {
  if (const std::string why = why_no_lease(dir); !why.empty()) GTEST_SKIP() << why;
  int status = -1;
  const std::string out = run_and(
      [&](const running&) {
        // The walk still waits on its reader, so the lease was let go from
        // the signal.
        soon([&] { EXPECT_EQ(truncate((dir + "/a.ogg").c_str(), 0), 0) << std::strerror(errno); });
      },
      &status);
  EXPECT_EQ(status, 0);
  expect_stopped(out);
  EXPECT_EQ(read_file(dir + "/a.ogg"), "") << "the truncated file was written to";
  expect_next_mended();
}

TEST_F(another_program, a_file_rewritten_by_another_program_keeps_what_it_wrote) {
  if (const std::string why = why_no_lease(dir); !why.empty()) GTEST_SKIP() << why;
  int status = -1;
  const std::string out = run_and([&](const running&) { write_file(dir + "/a.ogg", other_content); }, &status);
  EXPECT_EQ(status, 0);
  expect_stopped(out);
  EXPECT_TRUE(read_file(dir + "/a.ogg") == other_content) << "a checksum of the old content was written";
  expect_next_mended();
}

// Someone else has the file open, so there is no lease: each page is looked
// at again before its correction.
TEST_F(another_program, without_a_lease_a_changed_page_is_not_corrected) {
  const int holder = open((dir + "/a.ogg").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  int status = -1;
  const std::string out = run_and(
      [&](const running&) {
        ASSERT_EQ(pwrite(holder, other_content.data(), other_content.size(), 0),
                  static_cast<ssize_t>(other_content.size()));
      },
      &status);
  close(holder);
  EXPECT_EQ(status, 0);
  expect_stopped(out);
  EXPECT_TRUE(read_file(dir + "/a.ogg") == other_content) << "a checksum of the old content was written";
  expect_next_mended();
}

// Under the lease, what other programs do to the file without changing it
// does not end the walk: a reader (a player, an indexer) breaks the lease, and
// the walk goes on without it; a signal that only looks like a break, and a
// stop with Ctrl-Z, neither end it nor keep anyone waiting.
TEST_F(another_program, with_a_lease_only_a_change_ends_the_walk) {
  if (const std::string why = why_no_lease(dir); !why.empty()) GTEST_SKIP() << why;
  std::string all_right;
  for (std::size_t i = 0; i < count; ++i) all_right += small_right;
  const std::string path = dir + "/a.ogg";
  int reader = -1;
  auto open_reader = [&] { soon([&] { reader = open(path.c_str(), O_RDONLY); }); };
  const struct {
    const char* name;
    std::function<void(const running&)> act;
  } cases[] = {
      {"a reader opens the file and keeps it open", [&](const running&) { open_reader(); }},
      {"a stray SIGIO and an imitated break signal",
       [&](const running& child) {
         kill(child.pid, SIGIO);
         sigqueue(child.pid, SIGRTMIN, sigval{});
       }},
      {"stopped with Ctrl-Z while a reader opens the file",
       [&](const running& child) {
         kill(child.pid, SIGTSTP);
         int raw = 0;
         for (int tries = 0; tries < 1000 && waitpid(child.pid, &raw, WNOHANG | WUNTRACED) == 0; ++tries) usleep(10000);
         EXPECT_TRUE(WIFSTOPPED(raw)) << "the program did not stop";
         if (WIFSTOPPED(raw)) open_reader();
         kill(child.pid, SIGCONT);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, file);
    write_file(dir + "/next.ogg", good + wrong);
    int status = -1;
    const std::string out = run_and(c.act, &status);
    if (reader >= 0) close(reader);
    reader = -1;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out == whole_walk() + next_walk()) << "the walk of a.ogg did not run to its end";
    EXPECT_TRUE(read_file(path) == all_right) << "a.ogg was not mended whole";
    expect_next_mended();
  }
}

// The break signals before any lease is taken, while the walk is in a file
// that needs no correction: neither ends the program nor stops the walks.
TEST_F(another_program, stray_break_signals_before_any_lease_change_nothing) {
  std::string many_right;
  for (std::size_t i = 0; i < count; ++i) many_right += small_right;
  write_file(dir + "/right.ogg", many_right);
  for (const int signal : {SIGIO, static_cast<int>(SIGRTMIN)}) {
    SCOPED_TRACE(signal);
    write_file(dir + "/a.ogg", file);
    write_file(dir + "/next.ogg", good + wrong);
    launch how;
    how.args = {"right.ogg", "a.ogg", "next.ogg"};
    how.out = stream_to::pipe;
    running child = start(how, dir);
    ASSERT_GT(child.pid, 0);
    wait_until_full(child);
    kill(child.pid, signal);
    std::string out;
    EXPECT_EQ(finish(child, &out), 0);
    EXPECT_TRUE(out.size() > next_walk().size() && out.substr(out.size() - next_walk().size()) == next_walk())
        << "the walks did not run to their end";
    std::string all_right;
    for (std::size_t i = 0; i < count; ++i) all_right += small_right;
    EXPECT_TRUE(read_file(dir + "/a.ogg") == all_right) << "a.ogg was not mended whole";
  }
}

// SIGBUS is how the system tells the walk of a page cut off under its
// mapping. One that another program sends (kill, sigqueue) is no such fault:
// sent while the walk waits on its reader in the middle of its corrections,
// with a lease or through the mapping, it changes nothing, neither the walk
// nor its report.
TEST_F(another_program, a_sigbus_sent_by_another_program_changes_nothing) {
  if (runs_emulated()) GTEST_SKIP() << "qemu-user does not restart a write that a signal with SA_RESTART interrupts";
  std::string all_right;
  for (std::size_t i = 0; i < count; ++i) all_right += small_right;
  for (const bool held_open : {false, true}) {
    for (const bool queued : {false, true}) {
      SCOPED_TRACE(std::string(held_open ? "held open, " : "") + (queued ? "sigqueue" : "kill"));
      write_file(dir + "/a.ogg", file);
      write_file(dir + "/next.ogg", good + wrong);
      const int holder = held_open ? open((dir + "/a.ogg").c_str(), O_RDONLY) : -1;
      int status = -1;
      const std::string out = run_and(
          [&](const running& child) {
            // One after the other, each taken before the next is sent.
            for (int i = 0; i < 3; ++i) {
              queued ? sigqueue(child.pid, SIGBUS, sigval{}) : kill(child.pid, SIGBUS);
              wait_until_taken(child, SIGBUS);
            }
          },
          &status);
      if (holder >= 0) close(holder);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(out == whole_walk() + next_walk()) << "the walk of a.ogg did not run to its end";
      EXPECT_TRUE(read_file(dir + "/a.ogg") == all_right) << "a.ogg was not mended whole";
      expect_next_mended();
    }
  }
}

// A signal mask is inherited through exec: started with the break signals
// blocked, the walk still hears a break.
TEST_F(another_program, a_break_signal_blocked_at_start_is_heard) {
  if (const std::string why = why_no_lease(dir); !why.empty()) GTEST_SKIP() << why;
  launch how;
  how.blocked = {SIGIO, SIGRTMIN};
  int status = -1;
  const std::string out = run_and(
      [&](const running&) {
        soon([&] { EXPECT_EQ(truncate((dir + "/a.ogg").c_str(), 0), 0) << std::strerror(errno); });
      },
      &status, how);
  EXPECT_EQ(status, 0);
  expect_stopped(out);
  EXPECT_EQ(read_file(dir + "/a.ogg"), "") << "the truncated file was written to";
  expect_next_mended();
}

// A tag editor saves a new file and renames it over the old one: the name no
// longer leads to the file the walk corrected, and the report says so.
TEST_F(another_program, a_file_replaced_under_its_name_gets_a_line) {
  int status = -1;
  const std::string out = run_and(
      [&](const running&) {
        write_file(dir + "/a.new", other_content);
        ASSERT_EQ(rename((dir + "/a.new").c_str(), (dir + "/a.ogg").c_str()), 0);
      },
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(out == whole_walk() + replaced + next_walk()) << "no line, or not in its place";
  EXPECT_TRUE(read_file(dir + "/a.ogg") == other_content) << "the new file was written to";
  expect_next_mended();
}

// The other program truncates at the very moment of a correction: its
// truncate waits until the write is done. The walk then goes on without the
// lease until it finds the file cut, and never makes it longer again.
TEST_F(another_program, truncating_at_the_moment_of_a_correction_waits_for_it) {
  if (const std::string why = why_no_lease(dir); !why.empty()) GTEST_SKIP() << why;
  launch how;
  how.args = {"a.ogg", "next.ogg"};
  how.environment = {std::string("LD_PRELOAD=") + BRENDLUM_FAULT_PRELOAD, "BRENDLUM_TRUNCATE_AT_WRITE=3:a.ogg"};
  running child = start(how, dir);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(finish(child), 0);
  // The walk may finish the file before the truncate comes.
  const std::string out = read_file(dir + "/out.txt");
  if (out.find(in_use) == std::string::npos) {
    EXPECT_EQ(out.substr(out.size() - next_walk().size()), next_walk());
  } else {
    expect_stopped(out, 3);
  }
  EXPECT_EQ(read_file(dir + "/a.ogg"), "") << "the truncated file was written to";
  expect_next_mended();
}

// Without a lease (a player holds the file open), another program writes at
// the very moment between the walk's look at a page and the swap of its
// checksum. The other program's bytes win, and the file is never longer than
// it made it.
TEST_F(another_program, without_a_lease_a_write_at_the_moment_of_a_correction_wins) {
  // Each page as the other program writes it: other bytes than the walk read
  // (here the serial number), but the same stale checksum.
  std::string same_checksums;
  for (std::size_t i = 0; i < count; ++i) {
    std::string page = small_wrong;
    page[14] = 'x';
    same_checksums += page;
  }
  const std::string shorter = other_content.substr(0, 100 * small_right.size());
  const struct {
    const char* action;
    std::string written;  // what the other program writes
    std::string after;    // a.ogg afterwards
  } cases[] = {
      {"rewrite", other_content, other_content},
      {"rewrite", same_checksums, same_checksums},
      {"replace", shorter, shorter},
      {"truncate", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " with " + std::to_string(c.written.size()) + " bytes");
    write_file(dir + "/a.ogg", file);
    write_file(dir + "/next.ogg", good + wrong);
    write_file(dir + "/content", c.written);
    const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // Its fourth memory page's first correction: the swaps of the pages
    // before it have been checked and reported by then (the walk checks its
    // swaps against the file a few hundred pages at a time).
    launch how;
    how.args = {"a.ogg", "next.ogg"};
    how.environment = {std::string("LD_PRELOAD=") + BRENDLUM_FAULT_PRELOAD,
                       std::string("BRENDLUM_AT_SWAP=4:") + c.action + ":a.ogg",
                       "BRENDLUM_SWAP_CONTENT=" + dir + "/content"};
    running child = start(how, dir);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(finish(child), 0);
    close(holder);
    expect_stopped(read_file(dir + "/out.txt"));
    EXPECT_TRUE(read_file(dir + "/a.ogg") == c.after) << "a.ogg holds other bytes than the other program wrote";
    expect_next_mended();
  }
}

// Without a lease (a player holds the file open) and without a mapping (an
// address space limit refuses it), nothing guards a write against another
// program's truncate between a look at the page and the write, which would
// make the file longer: no correction is written. Where the window cannot be
// mapped but the page alone can, the walk mends through that.
TEST_F(surroundings, without_a_lease_only_a_mapping_writes) {
  std::string refused = banner + examining("a.ogg");
  for (std::size_t i = 0; i < pages_right.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    refused += pages_found[i] == pages_right[i] ? ok(n, pages_right[i]) : failed(n, pages_found[i], pages_right[i]);
  }
  const std::string preload = std::string("LD_PRELOAD=") + BRENDLUM_FAULT_PRELOAD;
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::string report;
    std::string a_after;
  } cases[] = {
      // Another program truncates the file at the first write that comes.
      {"no mapping at all",
       {preload, "BRENDLUM_MAP_LIMIT=0:a.ogg", "BRENDLUM_TRUNCATE_AT_WRITE=1:a.ogg"},
       refused + next_walk(),
       joined(pages_found)},
      {"the page alone, not a window",
       {preload, "BRENDLUM_MAP_LIMIT=131072:a.ogg"},
       banner + a_walk() + next_walk(),
       joined(pages_right)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/a.ogg", joined(pages_found));
    write_file(dir + "/next.ogg", good + wrong);
    const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    launch how;
    how.args = {"a.ogg", "next.ogg"};
    how.environment = c.environment;
    running child = start(how, dir);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(finish(child), 0);
    close(holder);
    EXPECT_TRUE(read_file(dir + "/out.txt") == c.report) << "the report differs";
    EXPECT_TRUE(read_file(dir + "/a.ogg") == c.a_after) << "a.ogg holds other bytes";
    expect_next_mended();
  }
}

// A checksum that crosses from one memory page into the next is swapped in
// two steps. A signal that ends the program and comes as the walk gets the
// second memory page ready is held back until both steps are done: the
// checksum is whole, and then the program ends by that signal. SIGKILL
// cannot be held back, so both memory pages are made ready before the first
// step: killed there, the checksum is still whole, and old.
TEST_F(surroundings, a_signal_never_falls_between_the_two_steps_of_a_swap) {
  if (sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "the layout here is for memory pages of 4 KiB";
  // The first page fills 4072 bytes; the second, 4096 bytes long, has its
  // checksum at 4094 to 4097, across the first memory page's end.
  std::vector<int> lacing(15, 255);
  lacing.push_back(4072 - 27 - 16 - 255 * 15);
  const std::string first = make_page(lacing, 5, 0, 11);
  lacing.back() = 4096 - 27 - 16 - 255 * 15;
  const std::string across = make_page(lacing, 5, 1, 12);
  // Wrong in both halves of the checksum.
  const std::string across_wrong = spoil_checksum(spoil_checksum(across, 0), 3);
  const std::string after = make_page({30}, 5, 2, 13);
  const std::string after_wrong = spoil_checksum(after, 1);
  ASSERT_EQ(first.size(), 4072U);
  const struct {
    const char* action;
    int status;
    std::string a_after;
  } cases[] = {
      {"term", 128 + SIGTERM, first + across + after_wrong},
      {"kill", 128 + SIGKILL, first + across_wrong + after_wrong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    write_file(dir + "/a.ogg", first + across_wrong + after_wrong);
    const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    launch how;
    how.args = {"a.ogg"};
    // The first write fault is in the first memory page, the second in the
    // next one.
    how.environment = {std::string("LD_PRELOAD=") + BRENDLUM_FAULT_PRELOAD,
                       std::string("BRENDLUM_AT_SWAP=2:") + c.action + ":a.ogg"};
    running child = start(how, dir);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(finish(child), c.status);
    close(holder);
    EXPECT_TRUE(read_file(dir + "/a.ogg") == c.a_after) << "a.ogg holds other bytes";
  }
}

}  // namespace
