// SPDX-License-Identifier: MIT
// The programs on a terminal of their own, as a user meets them. The Linux
// builds never wait for a key. A Windows program run under Wine
// (BRENDLUM_UNDER_TEST, BRENDLUM_CHECK_UNDER_TEST) gets a console of its own
// from a terminal that no Windows program shares, as from Explorer on
// Windows: there brendlum.exe and brendlum-check.exe wait for a key once
// every file is walked and closed, and only there; started from cmd or a
// batch script, or with the report or the input elsewhere than the console,
// they do not.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "terminal_run.h"

namespace {

const std::string wait_for_key_text = "Fertig. Zum Schliessen des Fensters eine Taste druecken.";

// A Linux path as Wine's drive Z: gives it to a Windows program.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// What a terminal shows of `text`, with the spaces left out: Wine's console
// draws on a terminal with escape sequences, and moves the cursor in place of
// writing a space.
std::string shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {  // CSI ... final byte
      i += 2;
      while (i < text.size() && (text[i] < 0x40 || text[i] > 0x7E)) ++i;
    } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == ']') {  // OSC ... BEL
      while (i < text.size() && text[i] != '\a') ++i;
    } else if (std::isspace(c) == 0) {
      out += static_cast<char>(c);
    }
  }
  return out;
}

enum class report_to { terminal, pipe, file };

struct console_run {
  std::string screen;        // what the terminal showed, as shown() gives it
  std::string report;        // what went to the pipe or the file
  bool waited = false;       // it asked for a key and was still running
  std::string file_at_wait;  // the named file's bytes while it waited
  int status = -1;           // exit status; -1 when it did not end on its own
};

// Runs `command` in `dir` on a new terminal, standard output going to
// `output`, standard input the terminal or /dev/null. When the wait-for-key
// line appears and the program still runs a moment later, it is sent a key.
console_run run_on_console(const std::vector<std::string>& command, const std::string& dir, report_to output,
                           bool input_from_terminal, const std::string& named_file) {
  launch how;
  how.command = command;
  how.dir = dir;
  how.in = input_from_terminal ? to::terminal : to::null_device;
  how.out = output == report_to::pipe ? to::pipe : output == report_to::file ? to::file("report.txt") : to::terminal;
  how.err = to::terminal;
  const std::string report_path = dir + "/report.txt";
  const std::string prompt = shown(wait_for_key_text);
  console_run ran;
  bool key_sent = false;
  // Once the wait-for-key line shows, wherever the report goes, see whether
  // the program still runs a moment later, then press a key.
  const auto press_a_key = [&](running& child, const terminal_run& so_far) {
    const std::string report = output == report_to::file ? read_file(report_path) : so_far.out;
    if (key_sent ||
        (shown(so_far.terminal).find(prompt) == std::string::npos && shown(report).find(prompt) == std::string::npos))
      return;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ran.waited = !has_ended(child);
    if (!named_file.empty()) ran.file_at_wait = read_file(named_file);
    key_sent = write(child.terminal, "x", 1) == 1;
  };
  const terminal_run end = run_on_terminal(how, 0, press_a_key);
  ran.screen = shown(end.terminal);
  ran.report = output == report_to::file ? read_file(report_path) : end.out;
  ran.status = end.status;
  return ran;
}

struct terminal : testing::Test {
  void SetUp() override {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal here";
    close(master);
    close(slave);
  }
  std::string dir = make_temp_dir();
  std::string good = make_page({100, 3}, 1, 0, 1);
  std::string right = make_page({255, 40}, 1, 1, 2);
  std::string wrong = spoil_checksum(right, 1);
  std::string report = with_line_breaks(banner + examining("wrong.ogg") + ok(1, good) + corrected(2, wrong, right));
};

// A console of its own: the report, then the line asking for a key, then the
// wait, with every file walked and closed. With no file named (a double
// click), the usage text stays on screen. brendlum-check waits as brendlum
// does, and its exit status is kept through the wait.
TEST_F(terminal, a_console_of_its_own_waits_for_a_key_after_the_walks) {
  struct run_case {
    std::string what;
    std::vector<std::string> command;
    std::vector<std::string> args;
    std::string last_words;  // the end of the report, before the wait
    int status;
    std::string file_at_wait;  // wrong.ogg's bytes by then
  };
  const run_case cases[] = {
      {"brendlum with a file", program_command(), {"wrong.ogg"}, corrected(2, wrong, right), 0, good + right},
      {"brendlum without a file", program_command(), {}, "sonst klappts nicht.", 0, good + wrong},
      {"brendlum-check with a file",
       checker_command(),
       {"wrong.ogg"},
       "wrong.ogg: 2 Seiten geprueft, 1 falsch",
       1,
       good + wrong},
  };
  for (const run_case& c : cases) {
    write_file(dir + "/wrong.ogg", good + wrong);
    std::vector<std::string> command = c.command;
    command.insert(command.end(), c.args.begin(), c.args.end());
    const console_run ran = run_on_console(command, dir, report_to::terminal, true, dir + "/wrong.ogg");
    EXPECT_EQ(ran.status, c.status) << c.what;
    const std::size_t report_end = ran.screen.find(shown(c.last_words));
    const std::size_t asked = ran.screen.find(shown(wait_for_key_text));
    EXPECT_NE(report_end, std::string::npos) << c.what << ": " << ran.screen;
    if (!starts_windows_program(c.command)) {
      EXPECT_EQ(asked, std::string::npos) << c.what << ": the Linux build asked for a key";
      EXPECT_FALSE(ran.waited) << c.what;
      continue;
    }
    EXPECT_TRUE(ran.waited) << c.what << ": " << ran.screen;
    EXPECT_TRUE(asked != std::string::npos && asked > report_end) << c.what << ": " << ran.screen;
    EXPECT_TRUE(ran.file_at_wait == c.file_at_wait) << c.what << ": the file at the wait is not as the walk left it";
  }
}

// Started from cmd or a batch script (which share the console), or with its
// report or its input elsewhere, the program ends without waiting.
TEST_F(terminal, a_shared_console_or_a_report_elsewhere_does_not_wait) {
  enum class started { directly, from_cmd, from_batch_script };
  struct run_case {
    std::string what;
    started how;
    report_to output;
    bool input_from_terminal;
  };
  const run_case cases[] = {
      {"from cmd", started::from_cmd, report_to::terminal, true},
      {"from a batch script", started::from_batch_script, report_to::terminal, true},
      {"report to a pipe", started::directly, report_to::pipe, true},
      {"report to a file", started::directly, report_to::file, true},
      {"input from /dev/null", started::directly, report_to::terminal, false},
  };
  const std::vector<std::string> program = program_command();
  const std::string& wine = program.front();
  const std::string exe = windows_path(program.back());
  write_file(dir + "/mend.bat", "@echo off\r\n\"" + exe + "\" %*\r\n");
  for (const run_case& c : cases) {
    if (c.how != started::directly && !starts_windows_program(program)) continue;  // cmd is Windows's
    write_file(dir + "/wrong.ogg", good + wrong);
    std::vector<std::string> command = program;
    if (c.how == started::from_cmd) command = {wine, "cmd", "/c", exe};
    if (c.how == started::from_batch_script) command = {wine, "cmd", "/c", "mend.bat"};
    command.emplace_back("wrong.ogg");
    const console_run ran = run_on_console(command, dir, c.output, c.input_from_terminal, dir + "/wrong.ogg");
    EXPECT_EQ(ran.status, 0) << c.what;
    EXPECT_FALSE(ran.waited) << c.what;
    EXPECT_EQ(ran.screen.find(shown(wait_for_key_text)), std::string::npos) << c.what << ": " << ran.screen;
    EXPECT_TRUE(read_file(dir + "/wrong.ogg") == good + right) << c.what;
    if (c.output == report_to::terminal) {
      EXPECT_NE(ran.screen.find(shown(corrected(2, wrong, right))), std::string::npos) << c.what << ": " << ran.screen;
    } else {
      EXPECT_EQ(ran.report, report) << c.what;
    }
  }
}

// A name that would take over the terminal: ESC [8m hides what follows, a
// line break and a look-alike slash (U+2215) make a line that seems to be
// another file's. On a terminal the name shows escaped, wherever it is said:
// the report, and standard error, each told apart; to a pipe every byte
// stays as it was. (Linux builds: Windows allows no such name.)
TEST_F(terminal, names_with_control_characters_show_escaped_on_a_terminal) {
  if (starts_windows_program(program_command())) GTEST_SKIP() << "Windows allows no control characters in names";
  const std::string name = "a.ogg\x1B[8m\nmusic\xE2\x88\x95song.ogg";
  const std::string path = "music/" + name;
  const std::string escaped_utf8 = "music/a.ogg\\x1B[8m\\nmusic\xE2\x88\x95song.ogg";
  const std::string escaped_latin1 = "music/a.ogg\\x1B[8m\\nmusic\xE2\\x88\\x95song.ogg";  // its C1 bytes too
  const std::string list = "missing/l\x1B[8m.list";
  const std::string list_shown = "missing/l\\x1B[8m.list";
  const std::string right_last = last_of_stream(right);
  const std::string wrong_last = spoil_checksum(right_last, 1);
  const std::string cannot_write = "Kann Liste \"" + list + "\" nicht schreiben (No such file or directory)!\n";
  const std::string cannot_write_shown =
      "Kann Liste \"" + list_shown + "\" nicht schreiben (No such file or directory)!\n";
  // Standard output and error: both on the terminal, or one of them to a pipe.
  enum class streams { on_terminal, report_to_pipe, errors_to_pipe };
  struct run_case {
    std::string what;
    bool checker;
    std::vector<std::string> args;
    const char* locale;
    streams to;
    bool in_pipe;  // `expected` is what the pipe gets, else what the terminal shows
    std::string expected;
  };
  const std::string pages = ok(1, good) + corrected(2, wrong_last, right_last);
  const std::string checked = should_be(2, wrong_last, right_last);
  const run_case cases[] = {
      {"brendlum",
       false,
       {path},
       "C.UTF-8",
       streams::on_terminal,
       false,
       "Untersuche Datei " + escaped_utf8 + " ...\n" + pages},
      {"brendlum in the C locale",
       false,
       {path},
       "C",
       streams::on_terminal,
       false,
       "Untersuche Datei " + escaped_latin1 + " ...\n" + pages},
      {"brendlum to a pipe", false, {path}, "C.UTF-8", streams::report_to_pipe, true, examining(path) + pages},
      {"brendlum-check",
       true,
       {"music"},
       "C.UTF-8",
       streams::on_terminal,
       false,
       "Untersuche Datei " + escaped_utf8 + " ...\n" + checked + escaped_utf8 + ": 2 Seiten geprueft, 1 falsch\n"},
      {"brendlum-check -q in the C locale",
       true,
       {"-q", "music"},
       "C",
       streams::on_terminal,
       false,
       escaped_latin1 + ": 1 von 2 Seiten falsch"},
      {"brendlum-check to a pipe",
       true,
       {"music"},
       "C.UTF-8",
       streams::report_to_pipe,
       true,
       examining(path) + checked + closing(path, 2, 1)},
      {"the list's name, the report to a pipe",
       true,
       {"--list=" + list, "music"},
       "C.UTF-8",
       streams::report_to_pipe,
       false,
       cannot_write_shown},
      {"the list's name to a pipe",
       true,
       {"--list=" + list, "music"},
       "C.UTF-8",
       streams::errors_to_pipe,
       true,
       cannot_write},
      {"an argument taken for an option",
       true,
       {"-" + name},
       "C.UTF-8",
       streams::on_terminal,
       false,
       "brendlum-check: unbekannte Option \"-" + escaped_utf8.substr(6) + "\"\n"},
  };
  mkdir((dir + "/music").c_str(), 0755);
  for (const run_case& c : cases) {
    write_file(dir + "/" + path, good + wrong_last);
    launch how = c.checker ? brendlum_check(c.args, dir) : brendlum(c.args, dir);
    how.locale = c.locale;
    how.out = c.to == streams::report_to_pipe ? to::pipe : to::terminal;
    how.err = c.to == streams::errors_to_pipe ? to::pipe : to::terminal;
    const terminal_run ran = run_on_terminal(how);
    std::string screen = ran.terminal;
    screen.erase(std::remove(screen.begin(), screen.end(), '\r'), screen.end());  // the terminal's line breaks
    EXPECT_EQ(screen.find("\x1B[8m"), std::string::npos) << c.what << ": the terminal got the name raw:\n" << screen;
    const std::string& got = !c.in_pipe ? screen : c.to == streams::report_to_pipe ? ran.out : ran.err;
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.what << ": got\n" << got;
    if (!c.checker) {
      EXPECT_EQ(read_file(dir + "/" + path), good + right_last) << c.what << ": not mended";
    }
  }
}

}  // namespace
