// SPDX-License-Identifier: MIT
// brendlum-check over folders, as a user with a library runs it: the files a
// folder holds, in their order, whatever their names; the list of files to
// mend, and brendlum mending exactly those through xargs; the options; the
// list kept from the files it names; a folder that cannot be read; the
// progress line on a terminal and nowhere else; the messages in the user's
// character set.
//
// A Windows program under Wine (BRENDLUM_CHECK_UNDER_TEST) gets the names
// Windows can hold and no symbolic links; what only the Linux program can
// show (names with line breaks, terminals, other users) is skipped there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "terminal_run.h"

namespace {

const std::string preload = "LD_PRELOAD=" + fault_library();

bool windows_checker() { return starts_windows_program(checker_command()); }

// A path made with "/" as the program under test prints it.
std::string shown(std::string path) {
  if (windows_checker()) std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A page with its checksum right, and the same page wrong.
std::string right_page(std::uint32_t seed) { return last_of_stream(make_page({200, 17}, seed, 0, seed)); }
std::string wrong_page(std::uint32_t seed) { return spoil_checksum(right_page(seed), static_cast<int>(seed % 4)); }

// What brendlum-check says of a file of whole pages, `name` as printed;
// *wrong gets the number of wrong pages.
std::string looked(const std::string& name, const std::string& bytes, std::size_t* wrong) {
  std::string lines = examining(name);
  *wrong = 0;
  const std::string right = with_right_checksums(bytes);
  const std::vector<page_span> pages = whole_pages(bytes);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string page = bytes.substr(pages[i].start, pages[i].size);
    if (page != right.substr(pages[i].start, pages[i].size)) {
      lines += should_be(static_cast<int>(i) + 1, page, right.substr(pages[i].start, pages[i].size));
      ++*wrong;
    }
  }
  return lines + closing(name, pages.size(), *wrong);
}

// Runs `command` and `args` in `dir` with standard input from /dev/null, and
// standard output and error into pipes.
finished run_in(std::vector<std::string> command, const std::vector<std::string>& args, const std::string& dir,
                const char* locale = "C") {
  launch how;
  how.command = std::move(command);
  how.args = args;
  how.dir = dir;
  how.locale = locale;
  how.err = to::pipe;
  return run(how);
}

finished check_in(const std::string& dir, const std::vector<std::string>& args, const char* locale = "C") {
  return run_in(checker_command(), args, dir, locale);
}

// Runs the checker on `args` in `dir` and compares what it says and its
// status with `out`, `err` and `status`; returns the command line, to name
// the case in further checks.
std::string expect_checked(const std::string& dir, const std::vector<std::string>& args, const std::string& out,
                           const std::string& err, int status) {
  std::string line;
  for (const std::string& arg : args) line += " " + arg;
  const finished ran = check_in(dir, args);
  EXPECT_EQ(ran.out, with_line_breaks(out)) << line;
  EXPECT_EQ(ran.err, with_line_breaks(err)) << line;
  EXPECT_EQ(ran.status, status) << line;
  return line;
}

// Writes a file, making the folders on its way.
void put(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_file(path, bytes);
}

// A file of the tree: its path below the tree, with "/" between folders;
// its bytes; and a link's target in place of bytes.
struct tree_entry {
  std::string path;
  std::string bytes;
  std::string link_to;  // a symbolic link to this, when not empty
  bool walked;          // it is one of the tree's Ogg files
  bool linux_only;      // a name or a link Windows cannot hold
};

// In the order of the walk, folders' names sorted by their bytes and each
// walked in its place.
std::vector<tree_entry> library() {
  const std::string a = right_page(1) + right_page(2);
  const std::string z = right_page(8) + wrong_page(9) + wrong_page(10);
  return {
      {"-dash.spx", right_page(3) + wrong_page(4), "", true, false},
      {"Sub/d.Ogv", right_page(5), "", true, false},
      {"Sub/e.OGX", right_page(13) + wrong_page(14), "", true, false},
      {"Sub/f.oga", a, "../a right.ogg", true, true},
      {"Sub/loop", "", "..", false, true},
      {"Sub/nowhere.ogg", "", "missing.ogg", false, true},
      {"a right.ogg", a, "", true, false},
      {"b\"quote.opus", wrong_page(6), "", true, true},
      {"c\nline.oga", wrong_page(7) + right_page(7), "", true, true},
      {"caf\xE9.OGG", wrong_page(11), "", true, true},
      {"empty/", "", "", false, false},
      {"notes.txt", "OggS is not in every file\n", "", false, false},
      {"readme.ogg.txt", wrong_page(12), "", false, false},
      {"z.ogg", z, "", true, false},
  };
}

void make_tree(const std::string& root, const std::vector<tree_entry>& entries) {
  for (const tree_entry& e : entries) {
    if (e.linux_only && windows_checker()) continue;
    const std::filesystem::path path = root + "/" + e.path;
    std::filesystem::create_directories(path.parent_path());
    if (e.path.back() == '/') {
      std::filesystem::create_directories(path);
    } else if (!e.link_to.empty()) {
      std::filesystem::create_symlink(e.link_to, path);
    } else {
      write_file(path.string(), e.bytes);
    }
  }
}

// The whole library, looked at with a list, mended through the list with
// xargs, and looked at again. The list holds exactly the files with a wrong
// page, and brendlum gives each its right checksums; nothing else changes.
TEST(check_folders, the_list_of_a_library_mends_exactly_its_wrong_files) {
  const std::string dir = make_temp_dir();
  const std::vector<tree_entry> entries = library();
  make_tree(dir + "/Music", entries);
  std::string earlier;  // the list of an earlier run: emptied first
  for (int i = 0; i < 400; ++i) earlier += "Music/old " + std::to_string(i) + ".ogg" + '\0';
  write_file(dir + "/wrong.list", earlier);

  std::string expected;
  std::string list;
  std::size_t files = 0;
  std::size_t files_wrong = 0;
  std::size_t pages_wrong = 0;
  for (const tree_entry& e : entries) {
    if (!e.walked || (e.linux_only && windows_checker())) continue;
    const std::string name = shown("Music/" + e.path);
    std::size_t wrong = 0;
    expected += looked(name, e.bytes, &wrong);
    ++files;
    if (wrong > 0) {
      list += name + '\0';
      ++files_wrong;
      pages_wrong += wrong;
    }
  }
  ASSERT_GT(files_wrong, 1u);
  const finished first = check_in(dir, {"--list=wrong.list", "Music"});
  EXPECT_EQ(first.out, with_line_breaks(expected + summary(files, files_wrong, 0, pages_wrong, pages_wrong)));
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(read_file(dir + "/wrong.list"), list);
  for (const tree_entry& e : entries) {
    if (e.link_to.empty() && e.path.back() != '/' && !(e.linux_only && windows_checker())) {
      EXPECT_TRUE(read_file(dir + "/Music/" + e.path) == e.bytes) << e.path << " changed by the look";
    }
  }

  const std::vector<std::string> program = program_command();
  std::vector<std::string> mend = {"sh", "-c", "xargs -0 -r \"$@\" <wrong.list", "sh"};
  mend.insert(mend.end(), program.begin(), program.end());
  const finished mended = run_in(mend, {}, dir);
  EXPECT_EQ(mended.status, 0) << mended.err;
  for (const tree_entry& e : entries) {
    if (!e.link_to.empty() || e.path.back() == '/' || (e.linux_only && windows_checker())) continue;
    const std::string after = e.walked ? with_right_checksums(e.bytes) : e.bytes;
    EXPECT_TRUE(read_file(dir + "/Music/" + e.path) == after) << e.path << " is not as brendlum should leave it";
  }

  const finished second = check_in(dir, {"Music", "--list", "wrong.list"});
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find(with_line_breaks(summary(files, 0, 0, 0, 0))), std::string::npos) << second.out;
  EXPECT_EQ(read_file(dir + "/wrong.list"), "");
}

// The options, each run in a folder with a right file and a wrong one named
// "-x.ogg": what goes to standard output and error, and the status.
TEST(check_folders, options_in_the_usual_form) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/-x.ogg", wrong_page(3));
  write_file(dir + "/a.ogg", right_page(1));
  std::string help = run(brendlum_check({}, dir)).out;                  // its words pinned in check_test
  help.erase(std::remove(help.begin(), help.end(), '\r'), help.end());  // as the cases below are written
  const std::string short_usage =
      "Aufruf: brendlum-check [-q] [--json] [--list=LISTE [--only-stale]] [--] Datei-oder-Ordner ...  (mehr mit "
      "--help)\n";
  std::size_t wrong = 0;
  const std::string x = looked("-x.ogg", wrong_page(3), &wrong);
  const std::string dot_x = looked(shown("./-x.ogg"), wrong_page(3), &wrong);
  const std::string a = looked("a.ogg", right_page(1), &wrong);
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {{"--help"}, help, "", 0},
      {{"a.ogg", "--help", "-x.ogg"}, help, "", 0},
      {{"-h"}, help, "", 0},
      {{"-qh", "-x.ogg"}, help, "", 0},
      {{"-ql", "x.list", "--", "-x.ogg"}, "-x.ogg: 1 von 1 Seite falsch (1 sicher zu korrigieren)\n", "", 1},
      {{"-qz", "a.ogg"}, "", "brendlum-check: unbekannte Option \"-qz\"\n" + short_usage, 2},
      {{"--version"}, std::string("brendlum-check ") + BRENDLUM_VERSION + "\n", "", 0},
      {{"--", "-x.ogg"}, x, "", 1},
      {{"a.ogg", "--", "-x.ogg", "--"}, a + x + cannot_open("--") + "\n" + summary(3, 1, 1, 1, 1), "", 2},
      {{shown("./-x.ogg")}, dot_x, "", 1},
      {{"-x.ogg"}, "", "brendlum-check: unbekannte Option \"-x.ogg\"\n" + short_usage, 2},
      {{"a.ogg", "--bogus"}, "", "brendlum-check: unbekannte Option \"--bogus\"\n" + short_usage, 2},
      {{"a.ogg", "-l"}, "", "brendlum-check: Option \"-l\" ohne Dateinamen\n" + short_usage, 2},
      {{"--list=", "a.ogg"}, "", "brendlum-check: Option \"--list=\" ohne Dateinamen\n" + short_usage, 2},
      {{"--only-stale", "a.ogg"},
       "",
       "brendlum-check: Option \"--only-stale\" nur zusammen mit --list\n" + short_usage,
       2},
      {{"-"}, cannot_open("-") + "\n", "", 2},
  };
  for (const auto& c : cases) expect_checked(dir, c.args, c.out, c.err, c.status);
  EXPECT_EQ(read_file(dir + "/x.list"), std::string("-x.ogg") + '\0');  // -ql's FILE
  EXPECT_TRUE(read_file(dir + "/-x.ogg") == wrong_page(3));
  EXPECT_FALSE(std::filesystem::exists(dir + "/LISTE"));
}

// The list is never one of the files checked, nor the report: named (also
// by another name), standard output's or error's own pipe or file, or an Ogg file (`-l
// a.ogg` before the names, or in a walked folder; one behind an ID3v2 tag;
// any file that was there with an Ogg file's name), it is refused before a
// byte of it changes; one the walk comes upon in a folder is passed over. A
// list that cannot be opened or written ends the run with status 2.
TEST(check_folders, the_list_is_kept_from_the_files_it_names) {
  const std::string dir = make_temp_dir();
  const std::string wrong = right_page(1) + wrong_page(2);
  write_file(dir + "/a.ogg", wrong);
  std::filesystem::create_directory(dir + "/Music");
  write_file(dir + "/Music/b.ogg", wrong);
  write_file(dir + "/Music/song.ogg", wrong);  // an Ogg file taken for the list
  const std::string notes = "not Ogg, but named so\n";
  write_file(dir + "/old.Opus", notes);
  // An ID3v2 tag of 20 bytes, with a footer, before an Ogg page.
  const std::string tagged = std::string("ID3\x04\x00\x10\x00\x00\x00\x14", 10) + std::string(30, 'T') + wrong;
  write_file(dir + "/tagged.bin", tagged);
  // A tag whose size a tagger wrote as a plain number (300 bytes), not seven
  // bits a byte (172).
  const std::string plain_tag = std::string("ID3\x03\x00\x00\x00\x00\x01\x2C", 10) + std::string(300, 'T') + wrong;
  write_file(dir + "/plain.bin", plain_tag);
  // An Ogg file whose first bytes were lost, and files of someone's that are
  // no list: notes, and names that are not each ended by a zero byte.
  const std::string cut_off = wrong.substr(7) + wrong;
  write_file(dir + "/cut.ogg", cut_off);
  const std::string others[] = {"notes\n", std::string("a.ogg\0b.ogg", 11), std::string("a.ogg\0\0", 7)};
  for (std::size_t i = 0; i < std::size(others); ++i) write_file(dir + "/other" + std::to_string(i), others[i]);
  const bool links = !windows_checker();
  if (links) {
    std::filesystem::create_hard_link(dir + "/a.ogg", dir + "/hard.ogg");
    std::filesystem::create_symlink("cut.ogg", dir + "/stale.list");
    std::filesystem::create_symlink("old.Opus", dir + "/notes.list");
  }
  const auto refused = [](const std::string& list) {
    return "Die Liste \"" + list +
           "\" ist eine der genannten Dateien und wird nicht geschrieben! Pruefung abgebrochen.\n";
  };
  const auto ogg_file = [](const std::string& list) {
    return "Die Liste \"" + list + "\" ist eine Ogg-Datei und wird nicht ueberschrieben! Pruefung abgebrochen.\n";
  };
  const auto is_report = [](const std::string& list) {
    return "Die Liste \"" + list +
           "\" ist die Ausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n";
  };
  const auto no_list = [](const std::string& list) {
    return "Die Liste \"" + list +
           "\" ist keine Liste von brendlum-check und wird nicht ueberschrieben! Pruefung abgebrochen.\n";
  };
  const auto is_errors = [](const std::string& list) {
    return "Die Liste \"" + list +
           "\" ist die Fehlerausgabe des Programms und wird nicht geschrieben! Pruefung abgebrochen.\n";
  };
  const auto cannot_write = [](const std::string& list, int error) {
    return "Kann Liste \"" + list + "\" nicht schreiben (" + std::strerror(error) + ")!\n";
  };
  std::size_t pages = 0;
  const std::string b = looked(shown("Music/b.ogg"), wrong, &pages);
  const std::string b_and_song = b + looked(shown("Music/song.ogg"), wrong, &pages) + summary(2, 2, 0, 2, 2);
  const struct {
    std::vector<std::string> args;
    bool linux_only;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {{"--list=a.ogg", "a.ogg"}, false, "", refused("a.ogg"), 2},
      {{"Music", "--list=hard.ogg", "a.ogg"}, true, "", refused("hard.ogg"), 2},
      {{"-l", "a.ogg", "Music/b.ogg"}, false, "", ogg_file("a.ogg"), 2},
      {{"--list=Music/song.ogg", "Music"}, false, "", ogg_file("Music/song.ogg"), 2},
      {{"-l", "old.Opus", "a.ogg"}, false, "", ogg_file("old.Opus"), 2},
      {{"-l", "tagged.bin", "a.ogg"}, false, "", ogg_file("tagged.bin"), 2},
      {{"-l", "plain.bin", "a.ogg"}, false, "", ogg_file("plain.bin"), 2},
      {{"--list=stale.list", "a.ogg"}, true, "", ogg_file("stale.list"), 2},  // a link to an Ogg file
      {{"--list=notes.list", "a.ogg"}, true, "", ogg_file("notes.list"), 2},  // to a file named as one
      {{"-l", "other0", "a.ogg"}, false, "", no_list("other0"), 2},
      {{"-l", "other1", "a.ogg"}, false, "", no_list("other1"), 2},
      {{"-l", "other2", "a.ogg"}, false, "", no_list("other2"), 2},
      {{"--list=/dev/stdout", "a.ogg"}, true, "", is_report("/dev/stdout"), 2},  // the report's pipe
      {{"--list=/dev/stderr", "a.ogg"}, true, "", is_errors("/dev/stderr"), 2},  // standard error's pipe
      {{"--list=Music/wrong.ogg", "Music"}, false, b_and_song, "", 1},           // new, where the walk comes upon it
      {{"--list=missing/wrong.list", "a.ogg"}, true, "", cannot_write("missing/wrong.list", ENOENT), 2},
      {{"--list=/dev/full", "Music/b.ogg"}, true, b, cannot_write("/dev/full", ENOSPC), 2},
  };
  for (const auto& c : cases) {
    if (c.linux_only && !links) continue;
    const std::string line = expect_checked(dir, c.args, c.out, c.err, c.status);
    EXPECT_TRUE(read_file(dir + "/a.ogg") == wrong) << line << ": a.ogg changed";
    EXPECT_TRUE(read_file(dir + "/Music/b.ogg") == wrong) << line << ": b.ogg changed";
    EXPECT_TRUE(read_file(dir + "/Music/song.ogg") == wrong) << line << ": song.ogg changed";
    EXPECT_EQ(read_file(dir + "/old.Opus"), notes) << line;
    EXPECT_TRUE(read_file(dir + "/tagged.bin") == tagged) << line << ": tagged.bin changed";
    EXPECT_TRUE(read_file(dir + "/plain.bin") == plain_tag) << line << ": plain.bin changed";
    EXPECT_TRUE(read_file(dir + "/cut.ogg") == cut_off) << line << ": cut.ogg changed";
    for (std::size_t i = 0; i < std::size(others); ++i) {
      EXPECT_TRUE(read_file(dir + "/other" + std::to_string(i)) == others[i]) << line << ": other" << i << " changed";
    }
  }
  EXPECT_EQ(read_file(dir + "/Music/wrong.ogg"), shown("Music/b.ogg") + '\0' + shown("Music/song.ogg") + '\0');
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));

  // With its report lost from the start (standard output closed), the run
  // ends before the list is emptied. (Wine gives a Windows program a handle
  // of its own for a closed one.)
  if (windows_checker()) return;
  // The report's own file (`--list=out.txt >out.txt`) gets neither.
  launch into_report = brendlum_check({"--list=out.txt", "a.ogg"}, dir);
  into_report.out = to::file("out.txt");
  into_report.err = to::pipe;
  const finished refused_report = run(into_report);
  EXPECT_EQ(refused_report.status, 2);
  EXPECT_EQ(refused_report.err, is_report("out.txt"));
  EXPECT_EQ(read_file(dir + "/out.txt"), "");
  // Nor standard error's (`--list=err.txt 2>err.txt`), where a message would
  // join the next name.
  launch into_errors = brendlum_check({"--list=err.txt", "a.ogg"}, dir);
  into_errors.err = to::file("err.txt");
  const finished refused_errors = run(into_errors);
  EXPECT_EQ(refused_errors.status, 2);
  EXPECT_EQ(refused_errors.out, "");
  EXPECT_EQ(read_file(dir + "/err.txt"), is_errors("err.txt"));

  write_file(dir + "/keep.list", std::string("earlier.ogg") + '\0');
  std::vector<std::string> closed_output = {"sh", "-c", "exec \"$@\" >&-", "sh"};
  const std::vector<std::string> checker = checker_command();
  closed_output.insert(closed_output.end(), checker.begin(), checker.end());
  EXPECT_EQ(run_in(closed_output, {"--list=keep.list", "a.ogg"}, dir).status, 2);
  EXPECT_EQ(read_file(dir + "/keep.list"), std::string("earlier.ogg") + '\0');

  // A write of the list that the file size limit cuts short is cut back to
  // whole names: xargs never gets part of one.
  launch limited = brendlum_check({"--list=cut.list", "a.ogg", "Music/b.ogg"}, dir);
  limited.file_size_limit = 10;
  limited.err = to::pipe;
  const finished cut = run(limited);
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.err, cannot_write("cut.list", EFBIG));
  const std::string whole = "a.ogg" + std::string(1, '\0') + "Music/b.ogg" + '\0';
  const std::string left = read_file(dir + "/cut.list");
  EXPECT_TRUE(left.empty() || (left.back() == '\0' && whole.starts_with(left))) << left;
}

// A folder that the user may not read, and a file in a folder that the user
// may not read: each gets its line and makes the status 2, and the rest of
// the tree is walked. Run as nobody when the tests run as root.
TEST(check_folders, what_cannot_be_read_is_said_and_the_rest_is_walked) {
  if (windows_checker()) GTEST_SKIP() << "modes and users are Linux's";
  if (std::getenv("FAKEROOTKEY") != nullptr) GTEST_SKIP() << "modes and users are make-believe under fakeroot";
  const std::string dir = make_temp_dir();
  const std::string wrong = wrong_page(5);
  put(dir + "/Music/a/locked/hidden.ogg", wrong);
  put(dir + "/Music/b/secret.ogg", wrong);
  put(dir + "/Music/c.ogg", wrong);
  std::vector<std::string> command = checker_command();
  if (geteuid() == 0) {
    command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    if (run_in(command, {"--version"}, dir).out.find("brendlum-check") == std::string::npos)
      GTEST_SKIP() << "the checker cannot be ran as nobody here";
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod((dir + "/Music/a/locked").c_str(), 0300), 0);
  ASSERT_EQ(chmod((dir + "/Music/b/secret.ogg").c_str(), 0200), 0);
  std::size_t pages = 0;
  const finished ran = run_in(command, {"Music"}, dir);
  EXPECT_EQ(ran.out, "Kann Ordner \"Music/a/locked\" nicht lesen!\n" + cannot_open("Music/b/secret.ogg") + "\n" +
                         looked("Music/c.ogg", wrong, &pages) + summary(2, 1, 2, 1, 1));
  EXPECT_EQ(ran.status, 2);
  // As JSON: an object for each, with errno's name and text.
  const finished json = run_in(command, {"--json", "Music"}, dir);
  EXPECT_EQ(json.status, 2);
  const std::string c = "{\"kind\":\"file\",\"name\":\"Music/c.ogg\",\"findings\":[{\"kind\":\"wrong_page\",";
  const std::size_t c_at = json.out.find(c);
  EXPECT_EQ(json.out.substr(0, c_at),
            "{\"kind\":\"unreadable_folder\",\"name\":\"Music/a/locked\",\"errno\":\"EACCES\",\"error\":"
            "\"Permission denied\",\"status\":2}\n"
            "{\"kind\":\"unreadable_file\",\"name\":\"Music/b/secret.ogg\",\"errno\":\"EACCES\",\"error\":"
            "\"Permission denied\",\"status\":2}\n");
  EXPECT_NE(json.out.find("{\"kind\":\"summary\",\"files\":2,\"files_wrong\":1,\"files_with_finding\":2,"
                          "\"pages_wrong\":1,\"pages_safe\":1,\"unreadable\":2,",
                          c_at),
            std::string::npos)
      << json.out;
  chmod((dir + "/Music/a/locked").c_str(), 0700);
}

// Run as root, over folders that another user may have put links in: a
// link in a folder that root owns and only root may write is followed; in
// one that nobody owns, or whose group or others may write (sticky or not),
// it is said on standard error and neither checked nor listed, while the
// folder's own files are. The link leads to a file that no other user may
// read or write.
TEST(check_folders, root_follows_no_link_that_another_user_may_have_made) {
  if (!checker_is_built_here()) GTEST_SKIP() << "users are the Linux program's";
  if (geteuid() != 0) GTEST_SKIP() << "the case is root's";
  if (std::getenv("FAKEROOTKEY") != nullptr) GTEST_SKIP() << "owners are make-believe under fakeroot";
  const std::string dir = make_temp_dir();
  put(dir + "/secret/s.ogg", wrong_page(7));
  ASSERT_EQ(chmod((dir + "/secret/s.ogg").c_str(), 0600), 0);
  ASSERT_EQ(chmod((dir + "/secret").c_str(), 0700), 0);
  const struct {
    const char* folder;
    uid_t owner;
    mode_t mode;
    bool followed;
  } cases[] = {
      // In the order of the walk.
      {"nobody", 65534, 0755, false},
      {"root-sticky", 0, 01777, false},
      {"root-trusted", 0, 0755, true},
      {"root-writable", 0, 0775, false},
  };
  std::string out;
  std::string err;
  std::string list;
  std::size_t wrong = 0;
  for (const auto& c : cases) {
    const std::string folder = dir + "/Music/" + c.folder;
    put(folder + "/own.ogg", wrong_page(2));
    std::filesystem::create_symlink("../../secret/s.ogg", folder + "/link.ogg");
    ASSERT_EQ(lchown((folder + "/link.ogg").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    const std::string shown_folder = std::string("Music/") + c.folder;
    if (c.followed) {
      out += looked(shown_folder + "/link.ogg", wrong_page(7), &wrong);
      list += shown_folder + "/link.ogg" + '\0';
    } else {
      err += "Symbolischer Link \"" + shown_folder +
             "/link.ogg\" nicht verfolgt: der Ordner gehoert nicht root oder andere duerfen darin schreiben.\n";
    }
    out += looked(shown_folder + "/own.ogg", wrong_page(2), &wrong);
    list += shown_folder + "/own.ogg" + '\0';
  }
  const finished ran = check_in(dir, {"--list=wrong.list", "Music"});
  EXPECT_EQ(ran.out, out + summary(5, 5, 0, 5, 5));
  EXPECT_EQ(ran.err, err);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(read_file(dir + "/wrong.list"), list);
}

// Few descriptors to hold (`ulimit -n`): a wide folder under a limit of 12,
// and a tree 40 folders deep under a limit that leaves one beyond those
// folders, and under one that holds not half of them. Each run says exactly
// what a run without the limit says, and lists the same files: no file or
// folder is lost to descriptors that the walk's read-ahead took, nor to
// the folders on the way down.
TEST(check_folders, few_descriptors_lose_no_file) {
  if (!checker_is_built_here()) GTEST_SKIP() << "descriptor limits are the Linux program's";
  const std::string dir = make_temp_dir();
  for (int i = 0; i < 100; ++i) {
    put(dir + "/Wide/" + std::to_string(100 + i) + ".ogg", i % 7 == 0 ? wrong_page(2) : right_page(1));
  }
  std::string deep = dir + "/Deep";
  for (int level = 0; level < 40; ++level) {
    deep += "/d";
    for (int i = 0; i < 3; ++i) put(deep + "/" + std::to_string(i) + ".ogg", i == 1 ? wrong_page(3) : right_page(1));
  }
  const struct {
    const char* folder;
    rlim_t limit;
  } cases[] = {
      {"Wide", 12},
      // 3 standard descriptors, the list, 41 folders, and one more.
      {"Deep", 46},
      {"Deep", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " within " + std::to_string(c.limit));
    launch how = brendlum_check({"--list=wrong.list", c.folder}, dir);
    how.err = to::pipe;
    const finished unlimited = run(how);
    const std::string listed = read_file(dir + "/wrong.list");
    ASSERT_EQ(unlimited.status, 1) << unlimited.err;
    ASSERT_NE(listed, "");
    how.open_files_limit = c.limit;
    const finished limited = run(how);
    EXPECT_EQ(limited.out, unlimited.out);
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(read_file(dir + "/wrong.list"), listed);
  }
}

// A folder whose names do not fit in the memory the system grants
// (`ulimit -v`): at every limit from the least in which the checker starts
// up to one in which it walks the folder, the run either walks it whole or
// says it ran short, with status 2 and a list of whole names; it never
// ends by a signal.
TEST(check_folders, a_folder_too_large_for_the_memory_granted_is_said) {
  if (windows_checker()) GTEST_SKIP() << "address space limits are Linux's";
  if (address_space_is_reserved()) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
  const std::string dir = make_temp_dir();
  const std::string long_name(150, 'n');
  for (int i = 0; i < 3000; ++i) put(dir + "/Music/" + long_name + std::to_string(10000 + i) + ".ogg", wrong_page(2));
  const auto run_within = [&](rlim_t limit, const std::vector<std::string>& args) {
    launch how = brendlum_check(args, dir);
    how.err = to::pipe;
    how.address_space_limit = limit;
    return run(how);
  };
  const rlim_t high = least_address_space(brendlum_check({"--version"}, dir));
  if (high == 0) GTEST_SKIP() << "the checker does not start within 1 GiB";
  bool ran_short = false;
  for (rlim_t limit = high;; limit += 65536) {
    SCOPED_TRACE(limit);
    ASSERT_LT(limit, high + (rlim_t{64} << 20)) << "no walk within 64 MiB more than it takes to start";
    const finished ran = run_within(limit, {"--list=wrong.list", "Music"});
    const std::string list = read_file(dir + "/wrong.list");
    EXPECT_TRUE(list.empty() || list.back() == '\0') << "a name cut short";
    if (ran.status == 1) {
      EXPECT_EQ(ran.err, "");
      EXPECT_NE(ran.out.find("Zusammen: 3000 Dateien geprueft, 3000 mit falschen Seiten"), std::string::npos);
      EXPECT_EQ(std::count(list.begin(), list.end(), '\0'), 3000);
      break;
    }
    ASSERT_EQ(ran.status, 2) << ran.err;
    EXPECT_EQ(ran.err, "Zu wenig Speicher! Nicht jede Datei wurde untersucht.\n");
    ran_short = true;
  }
  // Under qemu-user the program's heap may lie in space that the emulator
  // reserved at its start, which the limit never reaches.
  if (!runs_emulated()) {
    EXPECT_TRUE(ran_short) << "the folder's names fitted at once: nothing was shown";
  }
}

// Runs the checker on `args` in `dir` with standard error on a new terminal
// or on a pipe, and standard output on the same terminal or on a pipe.
// Neither is read for the first `hold_ms`, so the run waits on them and goes
// on for longer than that. What the terminal got is followed by standard
// error when it went to a pipe.
terminal_run check_on_terminal(const std::vector<std::string>& args, const std::string& dir, bool report_to_terminal,
                               bool error_to_terminal, int hold_ms, bool in_background = false,
                               const std::vector<std::string>& environment = {}) {
  launch how = brendlum_check(args, dir);
  how.environment = environment;
  if (in_background) {
    // A job of a shell with job control, in a process group of its own that
    // is not the terminal's foreground.
    how.command.insert(how.command.begin(), {"/bin/sh", "-mc", "\"$0\" \"$@\" & wait $!"});
  }
  how.in = to::closed;
  how.out = report_to_terminal ? to::terminal : to::pipe;
  how.err = error_to_terminal ? to::terminal : to::pipe;
  how.pipe_size = 4096;
  terminal_run ran = run_on_terminal(how, hold_ms);
  ran.terminal += ran.err;
  return ran;
}

// Each progress line in `text`, and whether the line was blanked right after
// each one (before anything else reached the terminal).
struct progress_seen {
  std::vector<std::string> lines;
  std::size_t blanked_at_once = 0;
};

progress_seen progress_in(const std::string& text) {
  progress_seen seen;
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
    if (at + 1 >= text.size() || std::isdigit(static_cast<unsigned char>(text[at + 1])) == 0) continue;
    const std::size_t end = text.find(" MB/s", at);
    if (end == std::string::npos) break;
    seen.lines.push_back(text.substr(at + 1, end + 5 - at - 1));
    std::size_t next = end + 5;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\b')) ++next;
    const std::string blank = std::string("\r").append(seen.lines.back().size(), ' ').append("\r");
    if (text.compare(next, blank.size(), blank) == 0) ++seen.blanked_at_once;
  }
  return seen;
}

// A folder of many files, run for more than a second: on a terminal, the
// progress line, blanked at the end, and before each report line when the
// report goes to the same terminal; with standard error on a pipe, or in
// the background, nothing. Stopped by Ctrl-C, the run blanks it too.
TEST(check_folders, the_progress_line_shows_on_a_terminal_alone) {
  if (!checker_is_built_here()) GTEST_SKIP() << "terminals are the Linux program's";
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal here";
  close(master);
  close(slave);
  const std::string dir = make_temp_dir();
  for (int i = 0; i < 3000; ++i) {
    put(dir + "/Music/" + std::to_string(10000 + i) + ".ogg", i % 500 == 0 ? wrong_page(2) : right_page(1));
  }
  const std::string ends = "3000 Dateien geprueft, 6 mit falschen Seiten, 0 nicht lesbar, 6 falsche Seiten insgesamt";

  // The report into a pipe: the progress line alone on the terminal.
  terminal_run ran = check_on_terminal({"Music"}, dir, false, true, 1300);
  progress_seen seen = progress_in(ran.terminal);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.out.find(ends), std::string::npos);
  ASSERT_FALSE(seen.lines.empty()) << ran.terminal;
  EXPECT_NE(seen.lines.back().find(" Dateien geprueft, "), std::string::npos) << seen.lines.back();
  EXPECT_EQ(ran.terminal.find('\n'), std::string::npos) << "a line break on the terminal";
  const std::string last = seen.lines.back();
  EXPECT_TRUE(ran.terminal.ends_with(std::string("\r").append(last.size(), ' ').append("\r")))
      << "not blanked at the end";

  // The report on the same terminal: each progress line blanked before the
  // report goes on.
  ran = check_on_terminal({"Music"}, dir, true, true, 1300);
  seen = progress_in(ran.terminal);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.terminal.find(ends), std::string::npos);
  ASSERT_FALSE(seen.lines.empty());
  EXPECT_EQ(seen.blanked_at_once, seen.lines.size()) << ran.terminal.substr(ran.terminal.size() - 2000);

  // Standard error on a pipe, standard output on the terminal: no progress,
  // neither on the one nor on the other.
  ran = check_on_terminal({"Music"}, dir, true, false, 1300);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.terminal.find(ends), std::string::npos);
  EXPECT_TRUE(progress_in(ran.terminal).lines.empty());
  EXPECT_EQ(ran.terminal.find("MB/s"), std::string::npos);

  // Sent to the background: nothing on the terminal, and the run goes on to
  // its end.
  ran = check_on_terminal({"Music"}, dir, false, true, 1300, true);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.out.find(ends), std::string::npos);
  EXPECT_EQ(ran.terminal.find("MB/s"), std::string::npos) << ran.terminal;

  // Ctrl-C as the walk reaches the 2501st file: the line blanked, the wrong
  // files up to it listed (it is finished before the run ends), and the run
  // ended by SIGINT.
  ran = check_on_terminal({"--list=wrong.list", "Music"}, dir, false, true, 1300, false,
                          {preload, "BRENDLUM_SIGNAL_AT_READ=" + std::to_string(SIGINT) + ":12500.ogg"});
  seen = progress_in(ran.terminal);
  EXPECT_EQ(ran.status, 128 + SIGINT);
  ASSERT_FALSE(seen.lines.empty()) << ran.terminal;
  EXPECT_TRUE(ran.terminal.ends_with(std::string("\r").append(seen.lines.back().size(), ' ').append("\r")))
      << "not blanked at the end";
  std::string listed;
  for (int i = 10000; i <= 12500; i += 500) listed += "Music/" + std::to_string(i) + ".ogg" + '\0';
  EXPECT_EQ(read_file(dir + "/wrong.list"), listed);

  // In English, its words too.
  ran = check_on_terminal({"Music"}, dir, false, true, 1300, false, {"LC_ALL=en_US.UTF-8"});
  seen = progress_in(ran.terminal);
  ASSERT_FALSE(seen.lines.empty()) << ran.terminal;
  EXPECT_NE(seen.lines.back().find(" files checked, "), std::string::npos) << seen.lines.back();
  EXPECT_NE(ran.out.find("3000 files checked, 6 with wrong pages, 0 unreadable, 6 wrong pages in all"),
            std::string::npos);

  // JSON is for a program to read: no progress line beside it.
  ran = check_on_terminal({"--json", "Music"}, dir, false, true, 1300);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.terminal, "");
  EXPECT_NE(ran.out.find("{\"kind\":\"summary\",\"files\":3000,"), std::string::npos);
}

// A named pipe for the list, and its reader, open before the checker opens
// it for writing (which would wait for a reader): what the checker wrote,
// read once it has ended.
struct list_pipe {
  std::string name;
  int reader = -1;
  explicit list_pipe(const std::string& dir, int size = 0) : name("wrong.fifo") {
    const std::string path = dir + "/" + name;
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (size > 0) fcntl(reader, F_SETPIPE_SZ, size);
  }
  list_pipe(const list_pipe&) = delete;
  list_pipe& operator=(const list_pipe&) = delete;
  ~list_pipe() { close(reader); }
  std::size_t queued() const {
    int bytes = 0;
    ioctl(reader, FIONREAD, &bytes);
    return static_cast<std::size_t>(bytes);
  }
  std::string read_all() const {
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    return got;
  }
};

// Whether the child waits to write into a pipe.
bool waits_on_a_pipe(const running& child) {
  std::ifstream wchan("/proc/" + std::to_string(child.pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("pipe_write") != std::string::npos;
}

// A look that Ctrl-C, SIGTERM or SIGHUP stops, as the walk reaches 02.ogg
// or 05.ogg: the list, a file or a named pipe, holds exactly the wrong files
// walked before, whole, and the program ends by that signal. Its report, a
// file or a pipe, holds the lines of every file walked before, each whole
// (so of every file in the list), and no line of a file after; nothing goes
// to standard error.
TEST(check_folders, a_look_stopped_by_a_signal_lists_the_wrong_files_walked_before_it) {
  if (!checker_is_built_here()) GTEST_SKIP() << "signals and the preload are the Linux program's";
  const std::string dir = make_temp_dir();
  std::vector<std::string> reports;  // of each file
  for (std::uint32_t i = 1; i <= 6; ++i) {
    const std::string bytes = i == 2 || i == 5 ? right_page(i) : right_page(i) + wrong_page(i);
    const std::string name = "Music/0" + std::to_string(i) + ".ogg";
    put(dir + "/" + name, bytes);
    std::size_t wrong = 0;
    reports.push_back(looked(name, bytes, &wrong));
  }
  const std::string report = reports[0] + reports[1] + reports[2] + reports[3] + reports[4] + reports[5];
  const struct {
    const char* at;             // the file the signal comes with
    std::string walked_before;  // the report of the files before it
    std::string listed;         // the wrong ones among them
  } moments[] = {
      {"02.ogg", reports[0], std::string("Music/01.ogg") + '\0'},
      {"05.ogg", reports[0] + reports[1] + reports[2] + reports[3],
       std::string("Music/01.ogg") + '\0' + "Music/03.ogg" + '\0' + "Music/04.ogg" + '\0'},
  };
  for (const auto& moment : moments) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const bool to_pipe : {false, true}) {
        SCOPED_TRACE(std::string(moment.at) + ", " + std::to_string(signal) + (to_pipe ? ", pipes" : ", files"));
        write_file(dir + "/wrong.list", std::string("earlier.ogg") + '\0');
        const list_pipe pipe(dir);
        launch how = brendlum_check({"--list=" + (to_pipe ? pipe.name : std::string("wrong.list")), "Music"}, dir);
        how.err = to::pipe;
        if (!to_pipe) how.out = to::file("report.txt");
        how.environment = {preload, "BRENDLUM_SIGNAL_AT_READ=" + std::to_string(signal) + ":" + moment.at};
        const finished end = run(how);
        EXPECT_EQ(end.status, 128 + signal);
        const std::string said = to_pipe ? end.out : read_file(dir + "/report.txt");
        EXPECT_TRUE(said.starts_with(moment.walked_before)) << said;
        EXPECT_TRUE(report.starts_with(said)) << said;
        EXPECT_TRUE(said.ends_with('\n')) << "a line cut";
        EXPECT_EQ(end.err, "");
        EXPECT_EQ(to_pipe ? pipe.read_all() : read_file(dir + "/wrong.list"), moment.listed);
      }
    }
  }
}

// The list into a pipe whose reader has stopped reading, and a signal as
// the walk reaches the ninth of twelve wrong files, each named with 999
// bytes: four names fill the pipe (4000 of its 4096 bytes) and the next
// four wait, to go out as the ninth is listed. SIGTERM: the program writes
// them once the reader reads on, and the ninth, which it finished, and
// ends. SIGKILL while it waits: the reader gets the first four, each whole,
// never part of the fifth (a pipe hands a write of at most PIPE_BUF bytes
// on whole or not at all).
TEST(check_folders, a_list_into_a_pipe_is_whole_names_whatever_comes) {
  if (!checker_is_built_here()) GTEST_SKIP() << "signals and the preload are the Linux program's";
  const std::string dir = make_temp_dir();
  std::string folders;
  for (const char c : {'a', 'b', 'c', 'd'}) folders += std::string(240, c) + "/";
  std::filesystem::create_directories(dir + "/" + folders);
  std::vector<std::string> names;
  std::string first_four;
  std::string first_nine;
  for (int i = 1; i <= 12; ++i) {
    names.push_back(folders + (i < 10 ? "0" : "") + std::to_string(i) + std::string(29, 'x') + ".ogg");
    ASSERT_EQ(names.back().size(), 999u);
    write_file(dir + "/" + names.back(), wrong_page(static_cast<std::uint32_t>(i)));
    if (i <= 4) first_four += names.back() + '\0';
    if (i <= 9) first_nine += names.back() + '\0';
  }
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "SIGKILL" : "SIGTERM");
    const list_pipe pipe(dir, 4096);
    std::vector<std::string> args = {"--list=" + pipe.name};
    args.insert(args.end(), names.begin(), names.end());
    launch how = brendlum_check(args, dir);
    how.err = to::pipe;
    how.environment = {preload,
                       "BRENDLUM_SIGNAL_AT_READ=" + std::to_string(SIGTERM) + ":09" + std::string(29, 'x') + ".ogg"};
    running child = start(how);
    ASSERT_GT(child.pid, 0);
    // It waits on the reader.
    for (int tries = 0; tries < 10000 && (pipe.queued() != 4000 || !waits_on_a_pipe(child)); ++tries) usleep(1000);
    ASSERT_EQ(pipe.queued(), 4000u);
    finished end;
    std::string list;
    if (killed) {
      // It has ended before the reader reads on: else its write could go on
      // first.
      kill(child.pid, SIGKILL);
      end = finish(child);
      list = pipe.read_all();
    } else {
      while (!has_ended(child)) {
        list += pipe.read_all();
        usleep(1000);
      }
      list += pipe.read_all();
      end = finish(child);
    }
    EXPECT_EQ(end.status, 128 + (killed ? SIGKILL : SIGTERM));
    EXPECT_EQ(end.err, "");
    EXPECT_TRUE(list == (killed ? first_four : first_nine)) << list.size() << " bytes";
  }
}

// A name that a pipe cannot take whole (4096 bytes and more, below a walked
// folder) is left out of a list that is a pipe, said on standard error, and
// makes the status 2; the other names are listed.
TEST(check_folders, a_name_too_long_for_a_pipe_is_left_out_and_said) {
  if (!checker_is_built_here()) GTEST_SKIP() << "names beyond PATH_MAX are the Linux program's";
  const std::string dir = make_temp_dir();
  put(dir + "/Music/a.ogg", wrong_page(1));
  put(dir + "/Music/z.ogg", wrong_page(2));
  // Folder by folder, as no path that long can be made at once.
  int folder = open((dir + "/Music").c_str(), O_RDONLY | O_DIRECTORY);
  std::string deep = "Music";
  for (int i = 0; i < 17; ++i) {
    const std::string part(240, static_cast<char>('a' + i));
    ASSERT_EQ(mkdirat(folder, part.c_str(), 0700), 0);
    const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = next;
    deep += "/" + part;
  }
  const int file = openat(folder, "deep.ogg", O_WRONLY | O_CREAT, 0600);
  const std::string bytes = wrong_page(3);
  ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(file);
  close(folder);
  deep += "/deep.ogg";
  const list_pipe pipe(dir);
  const finished end = check_in(dir, {"--list=" + pipe.name, "Music"});
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(end.err,
            "Name zu lang fuer die Liste \"wrong.fifo\" (eine Pipe nimmt hoechstens 4095 Bytes), nicht "
            "aufgenommen: " +
                deep + "\n");
  std::size_t wrong = 0;
  EXPECT_EQ(end.out, looked("Music/a.ogg", wrong_page(1), &wrong) + looked(deep, bytes, &wrong) +
                         looked("Music/z.ogg", wrong_page(2), &wrong) + summary(3, 3, 0, 3, 3));
  EXPECT_EQ(pipe.read_all(), std::string("Music/a.ogg") + '\0' + "Music/z.ogg" + '\0');
  // Taken apart the same way, for the test folder's removal.
  std::string path = dir + "/Music";
  std::vector<int> folders = {open(path.c_str(), O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i < 17; ++i)
    folders.push_back(
        openat(folders.back(), std::string(240, static_cast<char>('a' + i)).c_str(), O_RDONLY | O_DIRECTORY));
  unlinkat(folders.back(), "deep.ogg", 0);
  for (int i = 16; i >= 0; --i) {
    close(folders[static_cast<std::size_t>(i) + 1]);
    unlinkat(folders[static_cast<std::size_t>(i)], std::string(240, static_cast<char>('a' + i)).c_str(), AT_REMOVEDIR);
  }
  close(folders[0]);
}

// The messages' "ö" and "ü" as the user's locale has them; a name is
// printed as the bytes it is, in every locale.
TEST(check_folders, messages_follow_the_locale_and_names_stay_as_they_are) {
  if (!checker_is_built_here()) GTEST_SKIP() << "locales are the Linux program's";
  const std::string dir = make_temp_dir();
  write_file(dir + "/caf\xE9.ogg", "RIFF....WAVE");
  const std::string missing = "m\xC3\xBCll.ogg";
  const auto expected = [&](const std::string& o, const std::string& u) {
    return examining("caf\xE9.ogg") +
           page_line(1, "kann Header nicht identifizieren!\nFehler! Datei kein g" + u + "ltiger Ogg-Container!\n") +
           no_ogg_page + closing("caf\xE9.ogg", 0, 0) + "Kann \"" + missing + "\" nicht " + o + "ffnen!\n" +
           summary(2, 0, 1, 0, 0, {.not_ogg = 1});
  };
  const struct {
    const char* locale;
    std::string out;
  } cases[] = {
      {"C.UTF-8", expected("\xC3\xB6", "\xC3\xBC")},
      {"C", expected("\xF6", "\xFC")},
      {"POSIX", expected("\xF6", "\xFC")},
  };
  for (const auto& c : cases) {
    const finished ran = check_in(dir, {"caf\xE9.ogg", missing}, c.locale);
    EXPECT_EQ(ran.out, c.out) << c.locale;
    EXPECT_EQ(ran.status, 2) << c.locale;
  }
}

}  // namespace
