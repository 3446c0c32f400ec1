// SPDX-License-Identifier: MIT
// The built program when its surroundings misbehave: started with standard
// descriptors closed, its reader gone, its report unwritable or into a named
// file, a file size limit inside a checksum, a close that reports lost
// writes, too little memory, no null device, a mapping refused, a signal
// that ends it in the middle of a correction. Whatever happens, no byte of a
// file changes but to a right checksum, a checksum is never left half
// written, a file is never made longer, and the next named file is mended.
// (Another program that changes a file while the walk is in it:
// another_program_test.)
//
// A library put in front of the program with LD_PRELOAD acts at the moment
// of a write, a close or a mapping.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "next_file.h"
#include "ogg_pages.h"

namespace {

const std::string report_in_file =
    "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Die Dateien werden trotzdem "
    "untersucht und korrigiert.\n";

std::string report_lost(int error) {
  return std::string("Fehler beim Schreiben der Ausgabe (") + std::strerror(error) +
         ")! Die Dateien werden trotzdem untersucht und korrigiert.\n";
}
std::string not_saved(int error) {
  return std::string("Fehler beim Schliessen (") + std::strerror(error) +
         ")! Korrekturen dieser Datei vielleicht nicht gespeichert.\n";
}

const std::string preload = "LD_PRELOAD=" + fault_library();

struct surroundings : with_next_file {
  // a.ogg: wrong, right, wrong, wrong and right pages, then enough small
  // pages, every third one wrong, that its report fills a stream's buffer
  // while the file is open.
  std::vector<std::string> pages_right;
  std::vector<std::string> pages_found;

  void SetUp() override {
    if (!program_is_built_here())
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
    put_next();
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
  // The program on `args` in the test's folder: its standard input
  // /dev/null, its output out.txt and its errors err.txt there; a pipe made
  // for it as small as a pipe gets.
  launch program(std::vector<std::string> args) const {
    launch how = brendlum(std::move(args), dir);
    how.out = to::file("out.txt");
    how.err = to::file("err.txt");
    how.pipe_size = 4096;
    return how;
  }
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
  const std::vector<std::string> close_fails = {preload, "BRENDLUM_CLOSE_FAILS=a.ogg,right.ogg"};
  const std::string close_fails_report = banner + a_walk() + not_saved(EDQUOT) + rest;

  const stdio_target a_ogg = to::file("a.ogg", O_RDWR);                    // 1<>a.ogg
  const stdio_target a_appended = to::file("a.ogg", O_WRONLY | O_APPEND);  // >>a.ogg
  struct report_case {
    const char* name;
    stdio_target in = to::null_device;
    stdio_target out = to::file("out.txt");
    stdio_target err = to::file("err.txt");
    rlim_t file_size_limit = RLIM_INFINITY;
    std::vector<std::string> environment{};
    int status = 0;
    std::string out_text{};  // when standard output is a pipe
    std::string err_text{};  // when standard error is err.txt
    std::string a_after{};   // when not a.ogg mended whole
  };
  const report_case cases[] = {
      {.name = "standard output closed", .out = to::closed, .status = 1, .err_text = report_lost(EBADF)},
      {.name = "all three closed", .in = to::closed, .out = to::closed, .err = to::closed, .status = 1},
      {.name = "standard input and error closed",
       .in = to::closed,
       .out = to::pipe,
       .err = to::closed,
       .out_text = whole_report},
      {.name = "the reader gone", .out = to::gone_reader},
      {.name = "standard output on a full disk", .out = to::full_device, .status = 1, .err_text = report_lost(ENOSPC)},
      // (Standard output is a pipe: the limit would cut a report into a file short.)
      {.name = "the file size limit inside a checksum",
       .out = to::pipe,
       .file_size_limit = limit,
       .out_text = limited_report,
       .a_after = limited_file},
      {.name = "closing reports a failed write-back",
       .out = to::pipe,
       .environment = close_fails,
       .out_text = close_fails_report},
      // Nothing may go into a.ogg through a descriptor the shell opened on it.
      {.name = "standard output is a.ogg", .out = a_ogg, .status = 1, .err_text = report_in_file},
      {.name = "standard output appends to a.ogg", .out = a_appended, .status = 1, .err_text = report_in_file},
      {.name = "standard error is a.ogg, output a full disk", .out = to::full_device, .err = a_ogg, .status = 1},
  };
  for (const report_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/a.ogg", joined(pages_found));
    put_next();
    write_file(dir + "/err.txt", "");
    launch how = program({"a.ogg", "right.ogg", "next.ogg"});
    how.in = c.in;
    how.out = c.out;
    how.err = c.err;
    how.file_size_limit = c.file_size_limit;
    how.environment = c.environment;
    const finished end = run(how);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.out, c.out_text);
    if (c.err.path == "err.txt") {
      EXPECT_EQ(read_file(dir + "/err.txt"), c.err_text);
    }
    EXPECT_TRUE(read_file(dir + "/a.ogg") == (c.a_after.empty() ? mended : c.a_after)) << "a.ogg holds other bytes";
    EXPECT_EQ(read_file(dir + "/right.ogg"), good) << "right.ogg";
    expect_next_mended();
  }

  // With no file named, the whole report waits in the stream's buffer until
  // the end: a failure to write it is found there, too.
  launch usage = program({});
  usage.out = to::full_device;
  EXPECT_EQ(run(usage).status, 1);
  EXPECT_EQ(read_file(dir + "/err.txt"), report_lost(ENOSPC));
}

// With little memory, a run either walks and mends every file, or says so
// on standard error before it touches any: the walk takes no memory that
// could fail once it runs, so no report of files already mended is lost.
TEST_F(surroundings, with_too_little_memory_no_file_is_touched) {
  auto run_within = [&](rlim_t limit, const std::vector<std::string>& args, std::string* out) {
    launch how = program(args);
    how.out = to::pipe;
    how.address_space_limit = limit;
    const finished end = run(how);
    *out = end.out;
    return end.status;
  };
  if (address_space_is_reserved()) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
  // The least address space in which the program starts.
  launch starting = program({});
  starting.out = to::pipe;
  const rlim_t high = least_address_space(starting);
  if (high == 0) GTEST_SKIP() << "the program does not start within 1 GiB of address space";
  std::string out;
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
  launch how = program({"a.ogg"});
  how.out = to::closed;
  how.no_null_device = true;
  const int status = run(how).status;
  if (status == 125) GTEST_SKIP() << "no mount namespace of its own here (needs root)";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read_file(dir + "/err.txt"), std::string("Kann geschlossene Standardkanaele nicht belegen (") +
                                             std::strerror(ENOENT) + ")! Keine Datei untersucht.\n");
  EXPECT_TRUE(read_file(dir + "/a.ogg") == joined(pages_found)) << "a.ogg was written to";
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
    put_next();
    const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    launch how = program({"a.ogg", "next.ogg"});
    how.environment = c.environment;
    EXPECT_EQ(run(how).status, 0);
    close(holder);
    EXPECT_TRUE(read_file(dir + "/out.txt") == c.report) << "the report differs";
    EXPECT_TRUE(read_file(dir + "/a.ogg") == c.a_after) << "a.ogg holds other bytes";
    expect_next_mended();
  }
}

// A checksum that crosses from one memory page into the next is swapped in
// two steps. A signal that ends the program and comes as the walk gets the
// second memory page ready is held back until the correction of the pages
// in hand is done, its comparisons included: every checksum is whole, and
// then the program ends by that signal. So are the signals that dump core,
// and SIGSEGV, SIGFPE and SIGILL when another process sends them. SIGKILL
// cannot be held back, so both memory pages are made ready before the first
// step: killed there, the checksum is still whole, and old.
TEST_F(surroundings, a_signal_never_falls_between_the_two_steps_of_a_swap) {
  if (sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "the layout here is for memory pages of 4 KiB";
  // The first page fills 4072 bytes; the second, 4096 bytes long, has its
  // checksum at 4094 to 4097, across the first memory page's end.
  const std::string first = page_of_size(4072, 5, 0, 11);
  const std::string across = page_of_size(4096, 5, 1, 12);
  // Wrong in both halves of the checksum.
  const std::string across_wrong = spoil_checksum(across, {0, 3});
  const std::string after = make_page({30}, 5, 2, 13);
  const std::string after_wrong = spoil_checksum(after, 1);
  std::vector<std::pair<std::string, int>> cases = {{"kill", SIGKILL}};
  for (const int signal :
       {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGQUIT, SIGABRT, SIGSYS, SIGTRAP, SIGXCPU, SIGSEGV, SIGFPE, SIGILL})
    cases.emplace_back("sig" + std::to_string(signal), signal);
  for (const auto& [action, signal] : cases) {
    SCOPED_TRACE(action);
    write_file(dir + "/a.ogg", first + across_wrong + after_wrong);
    const int holder = open((dir + "/a.ogg").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    launch how = program({"a.ogg"});
    // The first write fault is in the first memory page, the second in the
    // next one.
    // Under AddressSanitizer (.ci/sanitize), its own handlers would take a
    // sent SIGSEGV, SIGFPE or SIGBUS before the program could hold it; a
    // program built without it reads nothing of this.
    const char* const asan = std::getenv("ASAN_OPTIONS");
    how.environment = {preload, "BRENDLUM_AT_SWAP=2:" + action + ":a.ogg",
                       std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                           ":handle_segv=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0"};
    EXPECT_EQ(run(how).status, 128 + signal);
    close(holder);
    const std::string mended = signal == SIGKILL ? first + across_wrong + after_wrong : first + across + after;
    EXPECT_TRUE(read_file(dir + "/a.ogg") == mended) << "a.ogg holds other bytes";
  }
}

// 12,000 wrong pages, for a walk long enough to be ended by a signal at
// moments along it.
struct many_wrong_pages {
  std::vector<std::string> rights;
  std::vector<std::string> wrongs;
  std::string found;
  std::string whole_report;  // of brendlum, from its banner

  many_wrong_pages() : whole_report(banner + examining("a.ogg")) {
    for (std::uint32_t i = 0; i < 12000; ++i) {
      rights.push_back(make_page({static_cast<int>(i % 50)}, 3, i, i));
      wrongs.push_back(spoil_checksum(rights.back(), static_cast<int>(i % 4)));
      found += wrongs.back();
      whole_report += corrected(static_cast<int>(i) + 1, wrongs.back(), rights.back());
    }
  }
  // How many pages the file `after` holds corrected; every page is either.
  std::size_t corrected_in(const std::string& after) const {
    EXPECT_EQ(after.size(), found.size());
    std::size_t changed = 0;
    for (std::size_t i = 0, at = 0; i < rights.size() && at < after.size(); at += rights[i++].size()) {
      const std::string page = after.substr(at, rights[i].size());
      EXPECT_TRUE(page == wrongs[i] || page == rights[i]) << "page " << i + 1 << " is neither";
      if (page == rights[i]) ++changed;
    }
    return changed;
  }
  // Expects `report` to be whole lines of the whole walk's, a line for each
  // of the `changed` corrections.
  void expect_says_all(const std::string& report, std::size_t changed) const {
    std::size_t lines = 0;
    for (std::size_t at = report.find("corrected to"); at != std::string::npos;
         at = report.find("corrected to", at + 1))
      ++lines;
    EXPECT_EQ(lines, changed) << "corrections reported and corrections written";
    EXPECT_TRUE(report.ends_with('\n')) << "the last line cut";
    EXPECT_TRUE(whole_report.starts_with(report));
  }
};

// A signal that ends the program, at moments along a walk of many wrong
// pages: in the middle of a correction (its swaps through a mapping, while
// another program holds the file open) early, midway and late, and at the
// walk's first read (with the lease), the report a file or a pipe. The
// program ends by that signal, its report a line for every correction it
// wrote and no more, each line whole, and next.ogg is not walked.
TEST_F(surroundings, a_signal_ends_the_program_once_the_report_says_all_it_did) {
  const many_wrong_pages a;
  const struct {
    int signal;
    std::string moment;  // the preload's setting
    bool held_open;      // by another program: corrections go through a mapping
    bool to_pipe;
  } cases[] = {
      {SIGINT, "BRENDLUM_AT_SWAP=1:sig" + std::to_string(SIGINT) + ":a.ogg", true, false},
      {SIGTERM, "BRENDLUM_AT_SWAP=70:sig" + std::to_string(SIGTERM) + ":a.ogg", true, true},
      {SIGHUP, "BRENDLUM_AT_SWAP=100:sig" + std::to_string(SIGHUP) + ":a.ogg", true, false},
      {SIGTERM, "BRENDLUM_SIGNAL_AT_READ=" + std::to_string(SIGTERM) + ":a.ogg", false, false},
      {SIGINT, "BRENDLUM_SIGNAL_AT_READ=" + std::to_string(SIGINT) + ":a.ogg", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment + (c.held_open ? ", held open" : "") + (c.to_pipe ? ", to a pipe" : ", to a file"));
    write_file(dir + "/a.ogg", a.found);
    put_next();
    const int holder = c.held_open ? open((dir + "/a.ogg").c_str(), O_RDONLY) : -1;
    ASSERT_TRUE(!c.held_open || holder >= 0);
    launch how = program({"a.ogg", "next.ogg"});
    if (c.to_pipe) how.out = to::pipe;
    how.environment = {preload, c.moment};
    const finished end = run(how);
    if (holder >= 0) close(holder);
    EXPECT_EQ(end.status, 128 + c.signal);
    const std::size_t changed = a.corrected_in(read_file(dir + "/a.ogg"));
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, a.rights.size()) << "the signal came too late to tell";
    a.expect_says_all(c.to_pipe ? end.out : read_file(dir + "/out.txt"), changed);
    EXPECT_EQ(read_file(dir + "/next.ogg"), good + wrong) << "next.ogg walked after the signal";
  }
}

// Whether the child waits to write into a pipe.
bool waits_on_a_pipe(const running& child) {
  std::ifstream wchan("/proc/" + std::to_string(child.pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("pipe_write") != std::string::npos;
}

// Whether the child has `signal` pending, sent but not yet taken.
bool pending(const running& child, int signal) {
  std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
  unsigned long long bits = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      bits |= std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
  }
  return (bits >> (signal - 1) & 1) != 0;
}

// SIGTERM while the report waits on a reader that has stopped reading: the
// program waits on, and once the reader reads on it writes out a line for
// every correction and ends by the signal. A second SIGTERM while it waits
// ends it at once.
TEST_F(surroundings, a_report_that_waits_on_its_reader_holds_the_end_until_a_second_signal) {
  const many_wrong_pages a;
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "a second signal" : "the reader reads on");
    write_file(dir + "/a.ogg", a.found);
    launch how = program({"a.ogg"});
    how.out = to::pipe;
    running child = start(how);
    ASSERT_GT(child.pid, 0);
    for (int tries = 0; tries < 10000 && !waits_on_a_pipe(child); ++tries) usleep(1000);
    ASSERT_TRUE(waits_on_a_pipe(child));
    kill(child.pid, SIGTERM);
    for (int tries = 0; tries < 10000 && pending(child, SIGTERM); ++tries) usleep(1000);
    usleep(20000);
    EXPECT_FALSE(has_ended(child)) << "ended while its report waits";
    if (second) kill(child.pid, SIGTERM);
    const finished end = finish(child);
    EXPECT_EQ(end.status, 128 + SIGTERM);
    if (!second) a.expect_says_all(end.out, a.corrected_in(read_file(dir + "/a.ogg")));
  }
}

}  // namespace
