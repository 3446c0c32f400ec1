// SPDX-License-Identifier: MIT
// The built program while another program changes a file that the walk is
// in: truncates it, writes over it, replaces it under its name, opens it to
// read, and sends signals that look like the kernel's. With the lease, the
// other program's open or truncate waits until the walk lets go, at once;
// without it, each correction is compared with the file and swapped in only
// over the bytes the walk read. Whatever happens, the other program's bytes
// win, no checksum of old content is written, a file is never made longer,
// and the next named file is mended.
//
// The races are not left to luck. The program is held where it waits for
// the reader of its report (a pipe the test does not read yet) while the test
// acts as the other program; or a library put in front of it with LD_PRELOAD
// acts at the moment of a write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "next_file.h"
#include "ogg_pages.h"

namespace {

const std::string in_use = "Datei wird von einem anderen Programm benutzt! Rest der Datei nicht untersucht.\n";
const std::string replaced =
    "Datei wurde waehrend der Untersuchung ersetzt! Die Korrekturen oben gingen an die alte Datei.\n";

const std::string preload = "LD_PRELOAD=" + fault_library();

// Waits until the program's pipe is full: it cannot go on before the test
// reads. A program that ended before (a walk that stopped early) is not
// waited for.
void wait_until_full(const running& child) {
  for (;;) {
    int queued = 0;
    if (ioctl(child.out, FIONREAD, &queued) != 0) return;
    if (queued >= fcntl(child.out, F_GETPIPE_SZ)) return;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(child.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0)
      return;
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

// Many pages of 27 bytes, all wrong: the walk holds thousands of them in its
// buffer at once and prints their lines in parts, so it waits on a full pipe
// in the middle of the pages it has read.
struct another_program : with_next_file {
  std::string small_right = make_page({}, 3, 0, 8);
  std::string small_wrong = spoil_checksum(small_right, 1);
  std::size_t count = 20000;
  std::string file;
  // What the other program writes in its place.
  std::string other_content;

  void SetUp() override {
    if (!program_is_built_here())
      GTEST_SKIP() << "these cases need the Linux program itself, not one run through BRENDLUM_UNDER_TEST";
    for (std::size_t i = 0; i < count; ++i) file += small_wrong;
    for (std::size_t i = 0; i < count; ++i) other_content += spoil_checksum(make_page({}, 4, 0, 9), 2);
    write_file(dir + "/a.ogg", file);
    put_next();
  }

  // The program on a.ogg and next.ogg, its report into out.txt, or into a
  // pipe as small as a pipe gets.
  launch program() const {
    launch how = brendlum({"a.ogg", "next.ogg"}, dir);
    how.out = to::file("out.txt");
    how.pipe_size = 4096;
    return how;
  }

  // Runs the program on a.ogg and next.ogg, acts as `act` says once the
  // program waits on its reader, and returns its report.
  template <typename Act>
  std::string run_and(const Act& act, int* status, launch how) {
    how.out = to::pipe;
    running child = start(how);
    EXPECT_GT(child.pid, 0);
    wait_until_full(child);
    act(child);
    const finished end = finish(child);
    *status = end.status;
    return end.out;
  }
  template <typename Act>
  std::string run_and(const Act& act, int* status) {
    return run_and(act, status, program());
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
  // the pages before it, at least `at_least` of them; next.ogg walked after
  // it unless a signal ended the program.
  void expect_stopped(const std::string& out, int at_least = 1, bool next_walked = true) const {
    const std::string head = banner + examining("a.ogg");
    ASSERT_EQ(out.substr(0, head.size()), head);
    std::size_t at = head.size();
    int page = 1;
    for (std::string line; out.compare(at, (line = corrected(page, small_wrong, small_right)).size(), line) == 0;
         ++page)
      at += line.size();
    EXPECT_GT(page, at_least) << "too few pages corrected before the other program acted";
    EXPECT_EQ(out.substr(at), page_line(page, in_use) + (next_walked ? next_walk() : ""));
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

// A reader has the file open, so there is no lease: each page is looked at
// again before its correction. Another program opens the file, writes it
// anew and closes it while the walk waits on its reader.
TEST_F(another_program, without_a_lease_a_changed_page_is_not_corrected) {
  const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  int status = -1;
  const std::string out = run_and(
      [&](const running&) {
        const int writer = open((dir + "/a.ogg").c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(writer, other_content.data(), other_content.size(), 0),
                  static_cast<ssize_t>(other_content.size()));
        close(writer);
      },
      &status);
  close(holder);
  EXPECT_EQ(status, 0);
  expect_stopped(out);
  EXPECT_TRUE(read_file(dir + "/a.ogg") == other_content) << "a checksum of the old content was written";
  expect_next_mended();
}

// While another program may write the file, the walk writes nothing: its
// write may come at any moment, between the walk's look at the bytes and
// its own, as a tag editor's that writes a page's header first and its body
// after a pause. Nor does a store through a writable mapping move the
// file's times, on tmpfs never, so a change to a page the walk no longer
// holds would go unseen. The other program holds the file open for writing,
// or mapped writable with its descriptor closed, from before the walk or
// from while the walk waits on its reader; the walk ends before its next
// write, and what the other program stored stays.
TEST_F(another_program, no_write_while_another_program_may_write) {
  const std::string path = dir + "/a.ogg";
  const std::string edit = "edit";
  const auto open_writer = [&] { return open(path.c_str(), O_RDWR); };
  const auto map_writable = [&] {
    const int fd = open_writer();
    void* const at = mmap(nullptr, file.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return at;
  };
  const struct {
    const char* name;
    bool before;  // the other program holds the file before the walk begins
    bool mapped;
    bool reader = false;  // a reader holds the file from before the walk: no lease
  } cases[] = {
      {"open for writing before the walk", true, false},
      {"mapped writable before the walk", true, true},
      {"opened for writing while the walk waits", false, false},
      {"mapped writable while the walk waits, a page behind the buffer edited", false, true},
      {"opened for writing while the walk waits without a lease", false, false, true},
      {"mapped writable while the walk waits without a lease", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, file);
    put_next();
    int writer = -1;
    void* map = MAP_FAILED;
    const auto hold = [&] {
      if (c.mapped) {
        map = map_writable();
        ASSERT_NE(map, MAP_FAILED);
      } else {
        writer = open_writer();
        ASSERT_GE(writer, 0);
      }
    };
    if (c.before) hold();
    const int reader = c.reader ? open(path.c_str(), O_RDONLY) : -1;
    int status = -1;
    const std::string out = run_and(
        [&](const running&) {
          if (c.before) return;
          hold();
          if (map != MAP_FAILED) std::memcpy(static_cast<char*>(map) + 12, edit.data(), edit.size());
        },
        &status);
    if (map != MAP_FAILED) munmap(map, file.size());
    if (writer >= 0) close(writer);
    if (reader >= 0) close(reader);
    EXPECT_EQ(status, 0);
    expect_stopped(out, c.before ? 0 : 1);
    const std::string now = read_file(path);
    // The pages corrected before the other program came, counted as if it
    // had not edited page 1 (outside its checksum).
    std::string unedited = now;
    unedited.replace(12, edit.size(), small_right.substr(12, edit.size()));
    std::size_t right_pages = 0;
    while (right_pages < count &&
           unedited.compare(right_pages * small_right.size(), small_right.size(), small_right) == 0)
      ++right_pages;
    if (c.before) {
      EXPECT_EQ(right_pages, 0U) << "a page was written beside another program's writes";
    }
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) expected += i < right_pages ? small_right : small_wrong;
    if (!c.before && c.mapped) expected.replace(12, edit.size(), edit);
    EXPECT_TRUE(now == expected) << "more than whole corrections before the other program came were written";
    expect_next_mended();
  }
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
    std::vector<std::string> environment;
  } cases[] = {
      {"a reader opens the file and keeps it open", [&](const running&) { open_reader(); }, {}},
      // Its open waits for the correction under way, which goes on through
      // the mapping with the checksums it wrote under the lease.
      {"a reader opens the file in the middle of a correction",
       [](const running&) {},
       {preload, "BRENDLUM_READ_AT_WRITE=3:a.ogg"}},
      {"a stray SIGIO and an imitated break signal",
       [&](const running& child) {
         kill(child.pid, SIGIO);
         sigqueue(child.pid, SIGRTMIN, sigval{});
       },
       {}},
      {"stopped with Ctrl-Z while a reader opens the file",
       [&](const running& child) {
         kill(child.pid, SIGTSTP);
         int raw = 0;
         for (int tries = 0; tries < 1000 && waitpid(child.pid, &raw, WNOHANG | WUNTRACED) == 0; ++tries) usleep(10000);
         EXPECT_TRUE(WIFSTOPPED(raw)) << "the program did not stop";
         if (WIFSTOPPED(raw)) open_reader();
         kill(child.pid, SIGCONT);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, file);
    put_next();
    launch how = program();
    how.environment = c.environment;
    int status = -1;
    const std::string out = run_and(c.act, &status, how);
    if (reader >= 0) close(reader);
    reader = -1;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out == whole_walk() + next_walk()) << "the walk of a.ogg did not run to its end";
    EXPECT_TRUE(read_file(path) == all_right) << "a.ogg was not mended whole";
    expect_next_mended();
  }
}

// The break signals before any lease is taken, and a SIGBUS that another
// program sends, while the walk is in a file that needs no correction: none
// ends the program or stops the walks.
TEST_F(another_program, stray_break_signals_before_any_lease_change_nothing) {
  std::string many_right;
  for (std::size_t i = 0; i < count; ++i) many_right += small_right;
  write_file(dir + "/right.ogg", many_right);
  for (const int signal : {SIGIO, SIGRTMIN, SIGBUS}) {
    SCOPED_TRACE(signal);
    write_file(dir + "/a.ogg", file);
    put_next();
    launch how = program();
    how.args = {"right.ogg", "a.ogg", "next.ogg"};
    how.out = to::pipe;
    running child = start(how);
    ASSERT_GT(child.pid, 0);
    wait_until_full(child);
    kill(child.pid, signal);
    const finished end = finish(child);
    const std::string& out = end.out;
    EXPECT_EQ(end.status, 0);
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
      put_next();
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
  launch how = program();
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

// The walk relies on every page before the one it corrects: their sizes
// lead it there. a.ogg: large right pages, more than a block's worth, then
// small right pages, a right page A and a wrong one B, and more wrong pages.
// The walk waits on its reader with A and B in hand, before its first
// correction (the lines of the right pages fill the report's buffer and the
// pipe). Meanwhile another program either merges B into A (A's last
// lacing value grows by B's size, A gets its new right checksum, B's bytes
// stay where they were: B's checksum would now land in A's body), or
// changes a byte of page 1, which the walk no longer holds. Either way the
// walk ends at B and writes nothing, with the lease or without (a reader
// holds the file open). The bytes in hand tell of the merge even where the
// file's times stand still (as on FAT, within its 2 seconds); the times tell
// of page 1.
TEST_F(another_program, a_change_to_a_page_the_walk_relies_on_ends_it) {
  std::vector<std::string> pages;
  for (std::uint32_t i = 0; i < 60; ++i) pages.push_back(page_of_size(4500, 4, i, 20 + i));
  for (std::uint32_t i = 0; i < 3000; ++i) pages.push_back(small_right);
  const std::size_t a_page = pages.size();
  pages.push_back(make_page({10}, 5, 0, 30));
  const std::size_t b_page = pages.size();
  for (int i = 0; i < 1000; ++i) pages.push_back(small_wrong);
  std::string found;
  std::size_t a_at = 0;
  std::string head;  // the report up to B
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i == a_page) a_at = found.size();
    if (i < b_page) head += ok(static_cast<int>(i) + 1, pages[i]);
    found += pages[i];
  }
  // A's last lacing value, then its checksum; and a byte of page 1's body.
  std::string merged = found;
  // cppcheck-suppress containerOutOfBounds ; the pages above fill it
  merged[a_at + 27] = static_cast<char>(10 + small_wrong.size());
  const std::uint32_t merged_crc = right_crc(merged, a_at, 28 + 10 + small_wrong.size());
  // cppcheck-suppress containerOutOfBounds ; the pages above fill it
  for (std::size_t k = 0; k < 4; ++k) merged[a_at + 22 + k] = static_cast<char>(merged_crc >> (8 * k));
  std::string early = found;
  // cppcheck-suppress containerOutOfBounds ; the pages above fill it
  early[100] = static_cast<char>(early[100] ^ 0x55);

  const struct {
    const char* name;
    std::string changed;
    std::vector<std::string> environment;
  } cases[] = {
      {"B merged into A, the times standing still", merged, {preload, "BRENDLUM_FROZEN_TIMES=a.ogg"}},
      {"a byte of page 1 changed", early, {}},
  };
  const std::string report =
      banner + examining("a.ogg") + head + page_line(static_cast<int>(b_page) + 1, in_use) + next_walk();
  for (const auto& c : cases) {
    for (const bool held_open : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (held_open ? ", held open" : ""));
      write_file(dir + "/a.ogg", found);
      put_next();
      const int holder = held_open ? open((dir + "/a.ogg").c_str(), O_RDONLY) : -1;
      launch how = program();
      how.environment = c.environment;
      int status = -1;
      const std::string out = run_and(
          [&](const running&) {
            const int other = open((dir + "/a.ogg").c_str(), O_WRONLY);
            ASSERT_EQ(pwrite(other, c.changed.data(), c.changed.size(), 0), static_cast<ssize_t>(c.changed.size()));
            close(other);
          },
          &status, how);
      if (holder >= 0) close(holder);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(out == report) << "the walk did not end at B, or not before its first correction";
      EXPECT_TRUE(read_file(dir + "/a.ogg") == c.changed) << "a.ogg holds other bytes than the other program wrote";
      expect_next_mended();
    }
  }
}

// The walk has corrected pages under the lease and waits on its reader, its
// buffer far past page 1. Another program opens the file (the lease is let
// go at once), changes a byte of page 1 and closes it. The walk relies on
// page 1 through the file's times: they must be those noted under the
// lease, not ones taken after it was let go. It ends at its next write.
TEST_F(another_program, a_change_behind_the_buffer_after_the_lease_is_let_go_ends_the_walk) {
  if (const std::string why = why_no_lease(dir); !why.empty()) GTEST_SKIP() << why;
  std::string changed = file;
  changed[20] = static_cast<char>(changed[20] ^ 0x55);  // in page 1's header
  int status = -1;
  const std::string out = run_and(
      [&](const running& child) {
        // Read on until the walk is well into its second block.
        std::string seen;
        char part[4096];
        while (seen.find(examining("a.ogg")) == std::string::npos || seen.find("Page 15000:") == std::string::npos) {
          const ssize_t got = read(child.out, part, sizeof part);
          ASSERT_GT(got, 0);
          seen.append(part, static_cast<std::size_t>(got));
        }
        wait_until_full(child);
        const int other = open((dir + "/a.ogg").c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(other, changed.data() + 20, 1, 20), 1);
        close(other);
      },
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(in_use), std::string::npos) << "the walk went on past the change";
  const std::string now = read_file(dir + "/a.ogg");
  EXPECT_TRUE(now.substr(now.size() - small_wrong.size()) == small_wrong) << "pages after the change were written";
  EXPECT_EQ(now[20], changed[20]);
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
  launch how = program();
  how.environment = {preload, "BRENDLUM_TRUNCATE_AT_WRITE=3:a.ogg"};
  EXPECT_EQ(run(how).status, 0);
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
// it made it. A signal that ends the program and comes with that write
// waits until the comparison after the swaps has undone them, and until
// the report says so; next.ogg is not walked.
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
    std::string action;
    std::string written;  // what the other program writes
    std::string after;    // a.ogg afterwards
    int signal = 0;       // sent right after the write: it ends the program
  } cases[] = {
      {"rewrite", other_content, other_content},
      {"rewrite", same_checksums, same_checksums},
      {"replace", shorter, shorter},
      {"truncate", "", ""},
      {"rewrite+sig" + std::to_string(SIGTERM), same_checksums, same_checksums, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " with " + std::to_string(c.written.size()) + " bytes");
    write_file(dir + "/a.ogg", file);
    put_next();
    write_file(dir + "/content", c.written);
    const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // Its fourth memory page's first correction: the swaps of the pages
    // before it have been checked and reported by then (the walk checks its
    // swaps against the file a few hundred pages at a time).
    launch how = program();
    how.environment = {preload, "BRENDLUM_AT_SWAP=4:" + c.action + ":a.ogg",
                       "BRENDLUM_SWAP_CONTENT=" + dir + "/content"};
    EXPECT_EQ(run(how).status, c.signal == 0 ? 0 : 128 + c.signal);
    close(holder);
    EXPECT_TRUE(read_file(dir + "/a.ogg") == c.after) << "a.ogg holds other bytes than the other program wrote";
    expect_stopped(read_file(dir + "/out.txt"), 1, c.signal == 0);
    if (c.signal == 0) {
      expect_next_mended();
    } else {
      EXPECT_EQ(read_file(dir + "/next.ogg"), good + wrong) << "next.ogg walked after the signal";
    }
  }
}

}  // namespace
