// SPDX-License-Identifier: MIT
// brendlum-check as its users run it: the whole standard output byte for
// byte, the exit status, and every named file exactly as it was, its bytes
// and its times. It says which files it cannot read, ends with status 2 when
// its report is lost, and keeps a file from no other program. (What it
// checks that brendlum cannot open: both_programs_test.)
//
// Those that need the Linux program itself are skipped when
// BRENDLUM_CHECK_UNDER_TEST names another command.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "file_state.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "walk_cases.h"

namespace {

// The Linux program keeps the access time of a file the user owns (or root);
// what another command does is its own affair.
bool keeps_access_time() { return checker_is_built_here(); }

struct check : testing::Test {
  std::string dir = make_temp_dir();
  std::string good = make_page({100, 3}, 1, 0, 1);
  std::string right = last_of_stream(make_page({255, 255, 40}, 1, 1, 2));
  std::string wrong = spoil_checksum(right, 2);
  // A file with one wrong page of two, and what the checker says of it.
  std::string lying = good + wrong;
  std::string lying_lines = should_be(2, wrong, right);

  void write(const std::string& name, const std::string& bytes) const { write_file(dir + "/" + name, bytes); }
};

TEST_F(check, without_arguments_prints_the_usage) {
  const finished usage = run(brendlum_check({}, dir));
  EXPECT_EQ(
      usage.out,
      with_line_breaks("\nUntersucht die Pruefsummen der Seiten (pages) von Ogg-Dateien, ohne etwas zu schreiben.\n"
                       "Ein Ordner wird ganz untersucht: jede Datei darin, deren Name auf .ogg .oga .ogv .ogx\n"
                       ".opus oder .spx endet, auch in Unterordnern.\n"
                       "\n   BRENDLUM-CHECK [-q] [--json] [--list=LISTE [--only-stale]] [--] Datei-oder-Ordner1 "
                       "[Datei-oder-Ordner2] ...\n\n"
                       "  -l LISTE, --list=LISTE  schreibt die Namen der Dateien mit falschen Seiten in LISTE,\n"
                       "                          jeden mit einem Null-Byte danach\n"
                       "  --only-stale            nur Dateien in die LISTE, deren falsche Seiten alle sicher zu\n"
                       "                          korrigieren sind (Inhalt unversehrt oder nur Stream-Header);\n"
                       "                          eine Bibliothek dann mit brendlum korrigieren:\n"
                       "                            brendlum-check --only-stale --list=stale.list ~/Music\n"
                       "                            xargs -0 -r brendlum <stale.list\n"
                       "  -q, --quiet             nur eine Zeile fuer jede Datei mit Befund, und die Summe:\n"
                       "                          NAME: N von M Seiten falsch (S sicher zu korrigieren)\n"
                       "                          NAME: endet mitten in Seite N\n"
                       "                          NAME: nach Seite N keine Ogg-Seite mehr\n"
                       "                          NAME: keine Ogg-Datei\n"
                       "                          NAME: Stream XXXXXXXX endet ohne letzte Seite (EOS), ...\n"
                       "                          NAME: beginnt mit einem ID3-Tag (N Bytes)\n"
                       "                          NAME: Lesefehler nach Seite N\n"
                       "                          NAME: nicht lesbar (GRUND)\n"
                       "  --json                  JSON Lines: ein Objekt fuer jede Datei, dann eines fuer die Summe\n"
                       "  -h, --help              zeigt diesen Text\n"
                       "  --version               zeigt die Version\n"
                       "  --                      beendet die Optionen: ein Name danach darf mit - beginnen\n"
                       "Kurze Optionen duerfen zusammen stehen: -ql LISTE. Englisch mit LANG=en (oder LC_ALL,\n"
                       "LC_MESSAGES).\n\n"
                       "Exit-Status: 0 alles richtig, 1 Seite falsch oder Datei nicht aus ganzen Seiten,\n"
                       "2 Datei oder Ordner nicht lesbar. Reparieren, was die Untersuchung beweist, kann\n"
                       "brendlum-repair.\n"));
  EXPECT_EQ(usage.status, 0);
}

// Each file of the walk's table alone, then all of them in one run: the same
// pages and endings as brendlum, a line for each wrong page, a closing line,
// and the status of the worst file.
TEST_F(check, the_walks_cases_get_their_lines_and_status) {
  const std::vector<walk_case> cases = walk_cases();
  std::vector<std::string> names;
  std::vector<file_state> before;
  std::string all_lines;
  int worst = 0;
  std::size_t files_wrong = 0;
  std::size_t all_wrong_pages = 0;
  other_findings other;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const walk_case& c = cases[i];
    const std::string name = "case " + std::to_string(i) + ".ogg";
    write(name, c.file);
    before.push_back(state_of(dir + "/" + name));
    names.push_back(name);
    const std::size_t checked = occurrences(c.expected, "chksum=");
    const std::size_t wrong_pages = occurrences(c.expected, " corrected to ");
    const std::string lines = examining(name) + as_looked(c.expected, c.file) + closing(name, checked, wrong_pages);
    const finished alone = run(brendlum_check({name}, dir));
    EXPECT_EQ(alone.out, with_line_breaks(lines)) << c.name;
    EXPECT_EQ(alone.status, c.look_status) << c.name;
    all_lines += lines;
    worst = std::max(worst, c.look_status);
    files_wrong += wrong_pages > 0 ? 1 : 0;
    all_wrong_pages += wrong_pages;
    const bool ends_early =
        c.expected.find(partial_page) != std::string::npos || c.expected.find(not_a_page) != std::string::npos;
    const bool no_page_at_all = checked == 0 && (c.expected.empty() || c.expected == page_line(1, not_a_page));
    other.not_ogg += no_page_at_all ? 1 : 0;
    other.unfinished += !no_page_at_all && ends_early ? 1 : 0;
    const std::string after_pages = streams_cut(c.file);
    other.cut += after_pages.find("vermutlich abgeschnitten") != std::string::npos ? 1 : 0;
    other.unmarked += after_pages.find("Hinweis: ") != std::string::npos ? 1 : 0;
  }
  const finished all = run(brendlum_check(names, dir));
  EXPECT_EQ(all.out, with_line_breaks(all_lines + summary(cases.size(), files_wrong, 0, all_wrong_pages,
                                                          occurrences(all_lines, header_hint), other)));
  EXPECT_EQ(all.status, worst);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    expect_unchanged(dir + "/" + names[i], before[i], keeps_access_time());
  }
}

// What cannot be opened gets its line, the other files are checked all the
// same, and the status is 2, whatever else was found. After "--" every
// argument is a name, also one that begins with "-"; an empty folder holds
// nothing to check.
TEST_F(check, a_missing_file_among_sound_ones_gives_status_2) {
  write("a.ogg", good + right);
  write("-h.ogg", last_of_stream(good));
  write("lying.ogg", lying);
  std::filesystem::create_directory(dir + "/folder");
  const file_state a = state_of(dir + "/a.ogg");
  const file_state h = state_of(dir + "/-h.ogg");
  const file_state l = state_of(dir + "/lying.ogg");

  finished checked = run(brendlum_check({"a.ogg", "missing.ogg", "--", "-h.ogg", "folder", "--help"}, dir));
  EXPECT_EQ(checked.out, with_line_breaks(examining("a.ogg") + closing("a.ogg", 2, 0) + cannot_open("missing.ogg") +
                                          "\n" + examining("-h.ogg") + closing("-h.ogg", 1, 0) + cannot_open("--help") +
                                          "\n" + summary(4, 0, 2, 0, 0)));
  EXPECT_EQ(checked.status, 2);
  checked = run(brendlum_check({"lying.ogg", "missing.ogg", "a.ogg"}, dir));
  EXPECT_EQ(checked.out, with_line_breaks(examining("lying.ogg") + lying_lines + closing("lying.ogg", 2, 1) +
                                          cannot_open("missing.ogg") + "\n" + examining("a.ogg") +
                                          closing("a.ogg", 2, 0) + summary(3, 1, 1, 1, 1)));
  EXPECT_EQ(checked.status, 2) << "2 wins over 1";
  checked = run(brendlum_check({"a.ogg", "--", "-h.ogg"}, dir));
  EXPECT_EQ(checked.out, with_line_breaks(examining("a.ogg") + closing("a.ogg", 2, 0) + examining("-h.ogg") +
                                          closing("-h.ogg", 1, 0) + summary(2, 0, 0, 0, 0)));
  EXPECT_EQ(checked.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.ogg")) << "a missing file was made";
  expect_unchanged(dir + "/a.ogg", a, keeps_access_time());
  expect_unchanged(dir + "/-h.ogg", h, keeps_access_time());
  expect_unchanged(dir + "/lying.ogg", l, keeps_access_time());
}

// The tests below need the Linux program itself.
struct linux_check : check {
  void SetUp() override {
    if (!checker_is_built_here())
      GTEST_SKIP() << "these cases need the Linux program itself, not one run through BRENDLUM_CHECK_UNDER_TEST";
  }
};

// A report that cannot be written ends the run with status 2, also when
// every page is right; the reason goes to standard error, but for a reader
// that has gone. Standard output or error that is one of the named files
// gets not a byte.
TEST_F(linux_check, a_lost_report_gives_status_2) {
  write("a.ogg", good + right);
  write("lying.ogg", lying);
  const file_state a = state_of(dir + "/a.ogg");
  const file_state l = state_of(dir + "/lying.ogg");
  const auto lost = [](int error) {
    return std::string("Fehler beim Schreiben der Ausgabe (") + std::strerror(error) + ")! Pruefung abgebrochen.\n";
  };
  const std::string in_file =
      "Die Ausgabe geht in eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
  const std::vector<std::string> one = {"a.ogg"};
  const std::vector<std::string> three = {"a.ogg", "lying.ogg", "a.ogg"};
  const stdio_target err_txt = to::file("err.txt");
  const stdio_target lying_ogg = to::file("lying.ogg", O_WRONLY | O_APPEND);  // as `>>lying.ogg` opens it
  const struct {
    const char* name;
    std::vector<std::string> args;
    stdio_target out, err;
    std::string err_text;  // in err.txt
  } cases[] = {
      {"standard output on a full disk", one, to::full_device, err_txt, lost(ENOSPC)},
      {"standard output on a full disk", three, to::full_device, err_txt, lost(ENOSPC)},
      {"standard output closed", one, to::closed, err_txt, lost(EBADF)},
      {"standard output closed", three, to::closed, err_txt, lost(EBADF)},
      {"the reader gone", one, to::gone_reader, err_txt, ""},
      {"the reader gone", three, to::gone_reader, err_txt, ""},
      {"standard output into a named file", three, lying_ogg, err_txt, in_file},
      {"standard output and error into a named file", three, lying_ogg, lying_ogg, ""},
      {"standard error into a named file", three, to::full_device, lying_ogg, ""},
  };
  for (const auto& c : cases) {
    write("err.txt", "");
    launch how = brendlum_check(c.args, dir);
    how.out = c.out;
    how.err = c.err;
    EXPECT_EQ(run(how).status, 2) << c.name;
    EXPECT_EQ(read_file(dir + "/err.txt"), c.err_text) << c.name;
  }
  expect_unchanged(dir + "/a.ogg", a, true);
  expect_unchanged(dir + "/lying.ogg", l, true);
}

// While the checker is in a file (here it waits for the reader of its
// report), it holds the file for reading alone and takes no lease: another
// program opens it for writing at once. brendlum would have leased it at its
// first wrong page.
TEST_F(linux_check, the_file_is_held_for_reading_only_and_kept_from_nobody) {
  const std::string small_right = last_of_stream(make_page({}, 3, 0, 8));
  const std::string small_wrong = spoil_checksum(small_right, 1);
  std::string file;
  for (int i = 0; i < 20000; ++i) file += small_wrong;
  write("a.ogg", file);
  const file_state before = state_of(dir + "/a.ogg");
  const std::string path = std::filesystem::canonical(dir + "/a.ogg").string();

  launch how = brendlum_check({"a.ogg"}, dir);
  how.pipe_size = 4096;  // as small as a pipe gets: the checker soon waits on it
  running child = start(how);
  ASSERT_GT(child.pid, 0);
  const pid_t pid = child.pid;

  // Wait until the pipe is full and the checker has the file open.
  std::vector<std::string> flags;
  for (int tries = 0; tries < 10000 && flags.empty(); ++tries) {
    usleep(1000);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code link_error;
      if (std::filesystem::read_symlink(entry.path(), link_error).string() != path) continue;
      std::string info = read_file("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
      const std::size_t at = info.find("flags:");
      if (at != std::string::npos) flags.push_back(info.substr(at + 6, info.find('\n', at) - at - 6));
    }
  }
  ASSERT_FALSE(flags.empty()) << "the checker was never seen with the file open";
  for (const std::string& f : flags) {
    EXPECT_EQ(std::strtol(f.c_str(), nullptr, 8) & O_ACCMODE, O_RDONLY) << "open with flags " << f;
  }
  // A lease would make this open fail at once with EWOULDBLOCK.
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(writer, 0) << std::strerror(errno);
  if (writer >= 0) close(writer);

  const finished checked = finish(child);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(occurrences(checked.out, " falsch, richtig waere "), 20000u);
  EXPECT_NE(checked.out.find(closing("a.ogg", 20000, 20000)), std::string::npos);
  expect_unchanged(dir + "/a.ogg", before, true);
}

// Another program holds a write lease on the file (as brendlum does while it
// mends one): the checker's open asks it to let go, waits until it has, and
// checks the file.
TEST_F(linux_check, a_leased_file_is_checked_once_the_holder_lets_go) {
  write("a.ogg", lying);
  const file_state before = state_of(dir + "/a.ogg");
  const int holder = open((dir + "/a.ogg").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  void (*old_handler)(int) = std::signal(SIGIO, SIG_IGN);  // the request to let go is seen below
  if (fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
    const int error = errno;
    close(holder);
    std::signal(SIGIO, old_handler);
    GTEST_SKIP() << "no write lease here: " << std::strerror(error);
  }

  running checker = start(brendlum_check({"a.ogg"}, dir));
  // The kernel shows a request to let go by the lease's pending type.
  while (fcntl(holder, F_GETLEASE) == F_WRLCK) usleep(1000);
  fcntl(holder, F_SETLEASE, F_UNLCK);
  const finished checked = finish(checker);
  close(holder);
  std::signal(SIGIO, old_handler);

  EXPECT_EQ(checked.out, examining("a.ogg") + lying_lines + closing("a.ogg", 2, 1));
  EXPECT_EQ(checked.status, 1);
  expect_unchanged(dir + "/a.ogg", before, true);
}

}  // namespace
