// SPDX-License-Identifier: MIT
// brendlum-check as its users run it: the whole standard output byte for
// byte, the exit status, and every named file exactly as it was, its bytes
// and its times. It checks what brendlum cannot open (a file the user may not
// write, a file on a read-only mount), says which files it cannot read, and
// ends with status 2 when its report is lost.
//
// Some cases need root (to mount a small tmpfs, to run the program as
// another user); they say so when they are skipped. Those that need the
// Linux program itself are skipped when BRENDLUM_CHECK_UNDER_TEST names
// another command.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"
#include "run_program.h"
#include "tmpfs_mount.h"
#include "walk_cases.h"

namespace {

// A file as the checker must leave it: its bytes and its times.
struct file_state {
  std::string bytes;
  timespec modified{};
  timespec changed{};
  timespec accessed{};
};

// Read without touching its access time (as the file's owner, or root), so
// that a read by the checker still would.
file_state state_of(const std::string& path) {
  file_state state;
  int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    if (fd >= 0) close(fd);
    return state;
  }
  state.modified = status.st_mtim;
  state.changed = status.st_ctim;
  state.accessed = status.st_atim;
  char chunk[65536];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) state.bytes.append(chunk, static_cast<std::size_t>(n));
  close(fd);
  return state;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The file holds the same bytes and has the same modification and change
// times, and, with `access_time`, the same access time.
void expect_unchanged(const std::string& path, const file_state& before, bool access_time) {
  const file_state after = state_of(path);
  EXPECT_TRUE(after.bytes == before.bytes) << path << ": its bytes changed";
  EXPECT_TRUE(same_time(after.modified, before.modified)) << path << ": its modification time changed";
  EXPECT_TRUE(same_time(after.changed, before.changed)) << path << ": its change time changed";
  if (access_time) {
    EXPECT_TRUE(same_time(after.accessed, before.accessed)) << path << ": its access time changed";
  }
}

// The Linux program keeps the access time of a file the user owns (or root);
// what another command does is its own affair.
bool keeps_access_time() { return checker_is_built_here(); }

struct check : testing::Test {
  std::string dir = make_temp_dir();
  std::string good = make_page({100, 3}, 1, 0, 1);
  std::string right = make_page({255, 255, 40}, 1, 1, 2);
  std::string wrong = spoil_checksum(right, 2);
  // A file with one wrong page of two, and what the checker says of it.
  std::string lying = good + wrong;
  std::string lying_lines = should_be(2, wrong, right);

  void write(const std::string& name, const std::string& bytes) const { write_file(dir + "/" + name, bytes); }
};

TEST_F(check, without_arguments_prints_the_usage) {
  int status = -1;
  EXPECT_EQ(
      run_checker({}, dir, &status),
      with_line_breaks("\nUntersucht die Pruefsummen der Seiten (pages) von Ogg-Dateien, ohne etwas zu schreiben.\n"
                       "Ein Ordner wird ganz untersucht: jede Datei darin, deren Name auf .ogg .oga .ogv .ogx\n"
                       ".opus oder .spx endet, auch in Unterordnern.\n"
                       "\n   BRENDLUM-CHECK [--list=LISTE] [--] Datei-oder-Ordner1 [Datei-oder-Ordner2] ...\n\n"
                       "  -l LISTE, --list=LISTE  schreibt die Namen der Dateien mit falschen Seiten in LISTE,\n"
                       "                          jeden mit einem Null-Byte danach; korrigieren dann mit\n"
                       "                          xargs -0 -r brendlum <LISTE\n"
                       "  --help                  zeigt diesen Text\n"
                       "  --version               zeigt die Version\n"
                       "  --                      beendet die Optionen: ein Name danach darf mit - beginnen\n\n"
                       "Exit-Status: 0 alles richtig, 1 Seite falsch oder Datei nicht aus ganzen Seiten,\n"
                       "2 Datei oder Ordner nicht lesbar. Korrigieren kann die Pruefsummen brendlum.\n"));
  EXPECT_EQ(status, 0);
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
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const walk_case& c = cases[i];
    const std::string name = "case " + std::to_string(i) + ".ogg";
    write(name, c.file);
    before.push_back(state_of(dir + "/" + name));
    names.push_back(name);
    const std::size_t checked = occurrences(c.expected, "chksum=");
    std::string why;
    if (checked == 0 && c.expected.empty()) why = no_page;
    if (checked == 0 && c.expected == page_line(1, not_a_page)) why = no_ogg_page;
    const std::size_t wrong_pages = occurrences(c.expected, " corrected to ");
    const std::string lines =
        examining(name) + as_looked(c.expected, c.file) + why + closing(name, checked, wrong_pages);
    int status = -1;
    EXPECT_EQ(run_checker({name}, dir, &status), with_line_breaks(lines)) << c.name;
    EXPECT_EQ(status, c.look_status) << c.name;
    all_lines += lines;
    worst = std::max(worst, c.look_status);
    files_wrong += wrong_pages > 0 ? 1 : 0;
    all_wrong_pages += wrong_pages;
  }
  int status = -1;
  EXPECT_EQ(run_checker(names, dir, &status),
            with_line_breaks(all_lines + summary(cases.size(), files_wrong, 0, all_wrong_pages)));
  EXPECT_EQ(status, worst);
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
  write("-h.ogg", good);
  write("lying.ogg", lying);
  std::filesystem::create_directory(dir + "/folder");
  const file_state a = state_of(dir + "/a.ogg");
  const file_state h = state_of(dir + "/-h.ogg");
  const file_state l = state_of(dir + "/lying.ogg");

  int status = -1;
  EXPECT_EQ(run_checker({"a.ogg", "missing.ogg", "--", "-h.ogg", "folder", "--help"}, dir, &status),
            with_line_breaks(examining("a.ogg") + closing("a.ogg", 2, 0) + cannot_open("missing.ogg") + "\n" +
                             examining("-h.ogg") + closing("-h.ogg", 1, 0) + cannot_open("--help") + "\n" +
                             summary(4, 0, 2, 0)));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(
      run_checker({"lying.ogg", "missing.ogg", "a.ogg"}, dir, &status),
      with_line_breaks(examining("lying.ogg") + lying_lines + closing("lying.ogg", 2, 1) + cannot_open("missing.ogg") +
                       "\n" + examining("a.ogg") + closing("a.ogg", 2, 0) + summary(3, 1, 1, 1)));
  EXPECT_EQ(status, 2) << "2 wins over 1";
  EXPECT_EQ(run_checker({"a.ogg", "--", "-h.ogg"}, dir, &status),
            with_line_breaks(examining("a.ogg") + closing("a.ogg", 2, 0) + examining("-h.ogg") +
                             closing("-h.ogg", 1, 0) + summary(2, 0, 0, 0)));
  EXPECT_EQ(status, 0);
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

// Where the checker's standard output or error goes.
enum class output_to {
  err_txt,      // err.txt, which the test reads (standard error only)
  dev_full,     // /dev/full
  closed,       // closed when the program starts
  gone_reader,  // a pipe whose reader has gone (standard output only)
  lying_ogg,    // lying.ogg, opened to append, as `>>lying.ogg` does
};

// Runs the checker on `args` in `dir` with its standard output and error as
// `out` and `err` say; returns its exit status, and what it wrote to err.txt
// in `*err_text`.
int run_with_output(const std::vector<std::string>& args, const std::string& dir, output_to out, output_to err,
                    std::string* err_text) {
  std::vector<std::string> words = checker_command();
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string err_path = dir + "/err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  write_file(err_path, "");
  const std::string lying_path = dir + "/lying.ogg";
  int ends[2] = {-1, -1};
  for (const auto& [fd, to] : {std::pair{STDOUT_FILENO, out}, std::pair{STDERR_FILENO, err}}) {
    switch (to) {
      case output_to::err_txt:
        posix_spawn_file_actions_addopen(&actions, fd, err_path.c_str(), O_WRONLY | O_TRUNC, 0);
        break;
      case output_to::dev_full:
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/full", O_WRONLY, 0);
        break;
      case output_to::closed:
        posix_spawn_file_actions_addclose(&actions, fd);
        break;
      case output_to::gone_reader:
        if (pipe2(ends, O_CLOEXEC) != 0) return -1;
        close(ends[0]);  // the reader is gone before the checker starts
        posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
        break;
      case output_to::lying_ogg:
        posix_spawn_file_actions_addopen(&actions, fd, lying_path.c_str(), O_WRONLY | O_APPEND, 0);
        break;
    }
  }
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  std::vector<char*> environment = child_environment();
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (ends[1] >= 0) close(ends[1]);
  int raw = 0;
  const bool exited = spawned == 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw);
  *err_text = read_file(err_path);
  return exited ? WEXITSTATUS(raw) : -1;
}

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
  using o = output_to;
  const struct {
    const char* name;
    std::vector<std::string> args;
    output_to out, err;
    std::string err_text;
  } cases[] = {
      {"standard output on a full disk", one, o::dev_full, o::err_txt, lost(ENOSPC)},
      {"standard output on a full disk", three, o::dev_full, o::err_txt, lost(ENOSPC)},
      {"standard output closed", one, o::closed, o::err_txt, lost(EBADF)},
      {"standard output closed", three, o::closed, o::err_txt, lost(EBADF)},
      {"the reader gone", one, o::gone_reader, o::err_txt, ""},
      {"the reader gone", three, o::gone_reader, o::err_txt, ""},
      {"standard output into a named file", three, o::lying_ogg, o::err_txt, in_file},
      {"standard output and error into a named file", three, o::lying_ogg, o::lying_ogg, ""},
      {"standard error into a named file", three, o::dev_full, o::lying_ogg, ""},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(run_with_output(c.args, dir, c.out, c.err, &err), 2) << c.name;
    EXPECT_EQ(err, c.err_text) << c.name;
  }
  expect_unchanged(dir + "/a.ogg", a, true);
  expect_unchanged(dir + "/lying.ogg", l, true);
}

// Files that are no files of pages: one that is always empty, one that never
// ends, one that cannot be read at an offset (a named pipe, which must not
// keep the checker waiting for a writer), and this process's own memory,
// which the kernel refuses to read at address 0. The next file is checked.
TEST_F(linux_check, special_files_get_their_endings_and_status) {
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  write("next.ogg", lying);
  const std::string next = examining("next.ogg") + lying_lines + closing("next.ogg", 2, 1);
  const struct {
    const char* name;
    std::string lines;
    int status;
  } cases[] = {
      {"/dev/null", no_page, 1},
      {"/dev/zero", page_line(1, not_a_page) + no_ogg_page, 1},
      {"pipe", read_error, 2},
      {"/proc/self/mem", read_error, 2},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(run_checker({c.name, "next.ogg"}, dir, &status),
              examining(c.name) + c.lines + closing(c.name, 0, 0) + next + summary(2, 1, c.status == 2 ? 1 : 0, 1))
        << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

// Runs the checker as the user nobody when the tests run as root; otherwise
// as the user running the tests, who may not write a file made read-only.
// Empty when that cannot be done here, else why not.
std::string as_a_user_who_may_not_write(std::vector<std::string>* command, const std::string& dir,
                                        const std::vector<std::string>& files) {
  // fakeroot only makes believe that owners, modes and users change.
  if (std::getenv("FAKEROOTKEY") != nullptr) return "owners, modes and users are make-believe under fakeroot";
  *command = checker_command();
  if (geteuid() != 0) return {};
  for (const std::string& word : *command) {
    if (word.find_first_of(" \t") != std::string::npos) return "the checker's path holds a space";
  }
  command->insert(command->begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  int status = -1;
  if (run_command(*command, {}, dir, &status).find("BRENDLUM-CHECK") == std::string::npos)
    return "the checker cannot be run as nobody here (setpriv missing, or its path closed to others)";
  if (chmod(dir.c_str(), 0755) != 0 || chown(dir.c_str(), 65534, 65534) != 0) return std::strerror(errno);
  for (const std::string& file : files) {
    if (chown((dir + "/" + file).c_str(), 65534, 65534) != 0) return std::strerror(errno);
  }
  return {};
}

// A file its owner may not write, and (when the tests run as root) another
// user's file that others may read: brendlum cannot open them; the checker
// checks them, and leaves them as they were.
TEST_F(linux_check, a_file_the_user_may_not_write_is_checked) {
  write("locked.ogg", lying);
  write("others.ogg", lying);
  ASSERT_EQ(chmod((dir + "/locked.ogg").c_str(), 0444), 0);
  ASSERT_EQ(chmod((dir + "/others.ogg").c_str(), 0644), 0);
  std::vector<std::string> command;
  if (const std::string why = as_a_user_who_may_not_write(&command, dir, {"locked.ogg"}); !why.empty())
    GTEST_SKIP() << why;
  const bool as_nobody = geteuid() == 0;
  const file_state locked = state_of(dir + "/locked.ogg");
  const file_state others = state_of(dir + "/others.ogg");

  std::vector<std::string> args = {"locked.ogg"};
  std::string expected = examining("locked.ogg") + lying_lines + closing("locked.ogg", 2, 1);
  if (as_nobody) {
    args.emplace_back("others.ogg");
    expected += examining("others.ogg") + lying_lines + closing("others.ogg", 2, 1) + summary(2, 2, 0, 2);
  }
  int status = -1;
  EXPECT_EQ(run_command(command, args, dir, &status), expected);
  EXPECT_EQ(status, 1);
  // The owner keeps the access time; another user's file may get a new one,
  // as from any reader.
  expect_unchanged(dir + "/locked.ogg", locked, true);
  expect_unchanged(dir + "/others.ogg", others, false);
}

TEST_F(linux_check, a_file_on_a_read_only_mount_is_checked) {
  const tmpfs_mount read_only(dir + "/ro", "size=64k");
  if (!read_only.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << read_only.why_not;
  write("ro/lying.ogg", lying);
  write("ro/right.ogg", good + right);
  ASSERT_EQ(read_only.make_read_only(), "");
  const file_state l = state_of(dir + "/ro/lying.ogg");
  const file_state r = state_of(dir + "/ro/right.ogg");
  int status = -1;
  EXPECT_EQ(run_checker({"ro/right.ogg", "ro/lying.ogg"}, dir, &status),
            examining("ro/right.ogg") + closing("ro/right.ogg", 2, 0) + examining("ro/lying.ogg") + lying_lines +
                closing("ro/lying.ogg", 2, 1) + summary(2, 1, 0, 1));
  EXPECT_EQ(status, 1);
  expect_unchanged(dir + "/ro/lying.ogg", l, true);
  expect_unchanged(dir + "/ro/right.ogg", r, true);
}

// While the checker is in a file (here it waits for the reader of its
// report), it holds the file for reading alone and takes no lease: another
// program opens it for writing at once. brendlum would have leased it at its
// first wrong page.
TEST_F(linux_check, the_file_is_held_for_reading_only_and_kept_from_nobody) {
  const std::string small_right = make_page({}, 3, 0, 8);
  const std::string small_wrong = spoil_checksum(small_right, 1);
  std::string file;
  for (int i = 0; i < 20000; ++i) file += small_wrong;
  write("a.ogg", file);
  const file_state before = state_of(dir + "/a.ogg");
  const std::string path = std::filesystem::canonical(dir + "/a.ogg").string();

  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  fcntl(ends[1], F_SETPIPE_SZ, 4096);  // as small as a pipe gets: the checker soon waits on it
  std::vector<std::string> words = checker_command();
  words.emplace_back("a.ogg");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  std::vector<char*> environment = child_environment();
  ASSERT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);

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

  std::string out;
  char chunk[65536];
  for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) != 0;) {
    if (n > 0) out.append(chunk, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(ends[0]);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
  EXPECT_EQ(occurrences(out, " falsch, richtig waere "), 20000u);
  EXPECT_NE(out.find(closing("a.ogg", 20000, 20000)), std::string::npos);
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

  std::string out;
  int status = -1;
  std::thread checker([&] { out = run_checker({"a.ogg"}, dir, &status); });
  // The kernel shows a request to let go by the lease's pending type.
  while (fcntl(holder, F_GETLEASE) == F_WRLCK) usleep(1000);
  fcntl(holder, F_SETLEASE, F_UNLCK);
  checker.join();
  close(holder);
  std::signal(SIGIO, old_handler);

  EXPECT_EQ(out, examining("a.ogg") + lying_lines + closing("a.ogg", 2, 1));
  EXPECT_EQ(status, 1);
  expect_unchanged(dir + "/a.ogg", before, true);
}

}  // namespace
