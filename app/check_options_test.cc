// SPDX-License-Identifier: MIT
// brendlum-check's command line: options anywhere before "--", names after
// it and wherever they do not begin with "-", and the first --help,
// --version or misused option deciding the run.

#include "check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs read_check_options over a table of command lines and compares the action, the name indices,
// the list, the misused argument and file_missing with what each row expects. A row leaves out the
// program's name, but its indices count it, so the first argument is 1. The loop rebuilds a
// writable argv for each row and keeps a quoted copy of the line to show which row failed.
struct options_case {
  std::vector<std::string> args;  // after the program's name
  check_action action;
  // Indices into argv in the order given. For help, version or misuse they stop at the deciding
  // argument: "a.ogg" "--help" "--bogus" gives {1}.
  std::vector<int> names;
  const char* list;  // FILE of --list, or null
  // The argv index of the word that holds FILE, not of the option: "Music" "--list" "wrong.list"
  // gives 3. Not compared when list is null.
  int list_index;
  // Where FILE begins in that word: 7 behind "--list=", 2 behind "-l", 0 when it is a word of its
  // own.
  std::size_t list_offset;
  const char* misused;  // the misused argument, or null
  bool file_missing;
};

TEST(check_options, the_command_line_is_read_in_the_usual_form) {
  using a = check_action;
  const options_case cases[] = {
      {{}, a::check, {}, nullptr, 0, 0, nullptr, false},
      {{"a.ogg", "Music"}, a::check, {1, 2}, nullptr, 0, 0, nullptr, false},
      {{"-"}, a::check, {1}, nullptr, 0, 0, nullptr, false},
      {{"--", "-x.ogg", "--help", "--", "-"}, a::check, {2, 3, 4, 5}, nullptr, 0, 0, nullptr, false},
      {{"./-x.ogg"}, a::check, {1}, nullptr, 0, 0, nullptr, false},
      {{"--list=wrong.list", "Music"}, a::check, {2}, "wrong.list", 1, 7, nullptr, false},
      {{"Music", "--list", "wrong.list"}, a::check, {1}, "wrong.list", 3, 0, nullptr, false},
      {{"-l", "-dash.list", "Music"}, a::check, {3}, "-dash.list", 2, 0, nullptr, false},
      {{"-lwrong.list", "a.ogg"}, a::check, {2}, "wrong.list", 1, 2, nullptr, false},
      {{"-l", "first", "a.ogg", "--list=second"}, a::check, {3}, "second", 4, 7, nullptr, false},
      {{"a.ogg", "--", "--list=x"}, a::check, {1, 3}, nullptr, 0, 0, nullptr, false},
      {{"a.ogg", "--help", "--bogus"}, a::help, {1}, nullptr, 0, 0, nullptr, false},
      {{"--version", "a.ogg"}, a::version, {}, nullptr, 0, 0, nullptr, false},
      {{"a.ogg", "--bogus", "--help"}, a::misused, {1}, nullptr, 0, 0, "--bogus", false},
      {{"-x.ogg"}, a::misused, {}, nullptr, 0, 0, "-x.ogg", false},
      {{"--help=me"}, a::misused, {}, nullptr, 0, 0, "--help=me", false},
      {{"--lis=x"}, a::misused, {}, nullptr, 0, 0, "--lis=x", false},
      {{"a.ogg", "-l"}, a::misused, {1}, nullptr, 0, 0, "-l", true},
      {{"--list"}, a::misused, {}, nullptr, 0, 0, "--list", true},
      {{"--list="}, a::misused, {}, nullptr, 0, 0, "--list=", true},
      {{"-l", "", "a.ogg"}, a::misused, {}, nullptr, 0, 0, "-l", true},
  };
  for (const options_case& c : cases) {
    std::string line = "brendlum-check";
    std::vector<std::string> words = {"brendlum-check"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // These pointers lead into the strings of words, so words must not grow or change once they
    // are taken.
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
      if (argv.size() > 1) line += " '" + word + "'";
    }
    // The list ends in a null pointer as main's argv does; the count passed is words.size(), which
    // leaves it out.
    argv.push_back(nullptr);
    const check_options options = read_check_options(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(options.action, c.action) << line;
    EXPECT_EQ(options.names, c.names) << line;
    // Null becomes "(none)" on both sides, because a std::string cannot be built from a null
    // pointer.
    EXPECT_EQ(options.list == nullptr ? "(none)" : std::string(options.list), c.list == nullptr ? "(none)" : c.list)
        << line;
    if (c.list != nullptr) {
      EXPECT_EQ(options.list_index, c.list_index) << line;
      EXPECT_EQ(options.list_offset, c.list_offset) << line;
      // Compares addresses, not text: list has to point into argv itself, at that word and offset.
      EXPECT_EQ(options.list, argv[static_cast<std::size_t>(c.list_index)] + c.list_offset) << line;
    }
    EXPECT_EQ(options.misused_argument == nullptr ? "(none)" : std::string(options.misused_argument),
              c.misused == nullptr ? "(none)" : c.misused)
        << line;
    EXPECT_EQ(options.file_missing, c.file_missing) << line;
  }
}

}  // namespace
