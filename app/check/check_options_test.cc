// SPDX-License-Identifier: MIT
// brendlum-check's command line: options anywhere before "--", names after
// it and wherever they do not begin with "-", and the first --help,
// --version or misused option deciding the run.

#include "check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line and all that read_check_options must make of it. The last three members have
// defaults, so a row names them only up to the last one it expects to be true.
struct options_case {
  // Without the program's name, args[0] becomes argv[1]; `names` and `list_index` count as argv
  // does.
  std::vector<std::string> args;  // after the program's name
  check_action action;
  std::vector<int> names;
  const char* list;  // FILE of --list, or null
  int list_index;
  // Where FILE begins within its argument: 7 after "--list=", 2 after "-l", 3 in "-qlx", and 0
  // when it is an argument of its own.
  std::size_t list_offset;
  const char* misused;  // the misused argument, or null
  misuse how;
  bool only_stale = false;
  bool quiet = false;
  bool json = false;
};

// Each row is made into an argv like the one main receives, read once, and compared member by
// member. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
TEST(check_options, the_command_line_is_read_in_the_usual_form) {
  using a = check_action;
  using m = misuse;
  // A row that ends early expects what was read up to then: "a.ogg --bogus --help" keeps name 1
  // and never reaches --help, and "-qv" has already set quiet when v is refused. A missing --list
  // is found only after the loop, so "--only-stale a.ogg" still has name 2. In "-l first a.ogg
  // --list=second" the later list replaces the first: index 4, offset 7.
  const options_case cases[] = {
      {{}, a::check, {}, nullptr, 0, 0, nullptr, m::none},
      {{"a.ogg", "Music"}, a::check, {1, 2}, nullptr, 0, 0, nullptr, m::none},
      {{"-"}, a::check, {1}, nullptr, 0, 0, nullptr, m::none},
      {{"--", "-x.ogg", "--help", "--", "-"}, a::check, {2, 3, 4, 5}, nullptr, 0, 0, nullptr, m::none},
      {{"./-x.ogg"}, a::check, {1}, nullptr, 0, 0, nullptr, m::none},
      {{"--list=wrong.list", "Music"}, a::check, {2}, "wrong.list", 1, 7, nullptr, m::none},
      {{"Music", "--list", "wrong.list"}, a::check, {1}, "wrong.list", 3, 0, nullptr, m::none},
      {{"-l", "-dash.list", "Music"}, a::check, {3}, "-dash.list", 2, 0, nullptr, m::none},
      {{"-lwrong.list", "a.ogg"}, a::check, {2}, "wrong.list", 1, 2, nullptr, m::none},
      {{"-l", "first", "a.ogg", "--list=second"}, a::check, {3}, "second", 4, 7, nullptr, m::none},
      {{"a.ogg", "--", "--list=x"}, a::check, {1, 3}, nullptr, 0, 0, nullptr, m::none},
      {{"a.ogg", "--help", "--bogus"}, a::help, {1}, nullptr, 0, 0, nullptr, m::none},
      {{"--version", "a.ogg"}, a::version, {}, nullptr, 0, 0, nullptr, m::none},
      {{"a.ogg", "--bogus", "--help"}, a::misused, {1}, nullptr, 0, 0, "--bogus", m::unknown},
      {{"-x.ogg"}, a::misused, {}, nullptr, 0, 0, "-x.ogg", m::unknown},
      {{"--help=me"}, a::misused, {}, nullptr, 0, 0, "--help=me", m::unknown},
      {{"--lis=x"}, a::misused, {}, nullptr, 0, 0, "--lis=x", m::unknown},
      {{"a.ogg", "-l"}, a::misused, {1}, nullptr, 0, 0, "-l", m::file_missing},
      {{"--list"}, a::misused, {}, nullptr, 0, 0, "--list", m::file_missing},
      {{"--list="}, a::misused, {}, nullptr, 0, 0, "--list=", m::file_missing},
      {{"-l", "", "a.ogg"}, a::misused, {}, nullptr, 0, 0, "-l", m::file_missing},
      {{"--only-stale", "-l", "x", "a.ogg"}, a::check, {4}, "x", 3, 0, nullptr, m::none, true},
      {{"--list=x", "a.ogg", "--only-stale"}, a::check, {2}, "x", 1, 7, nullptr, m::none, true},
      {{"--only-stale", "a.ogg"}, a::misused, {2}, nullptr, 0, 0, "--only-stale", m::list_missing, true},
      {{"--only-stale=yes", "-l", "x"}, a::misused, {}, nullptr, 0, 0, "--only-stale=yes", m::unknown},
      {{"-q", "Music"}, a::check, {2}, nullptr, 0, 0, nullptr, m::none, false, true},
      {{"Music", "--quiet", "--", "-q"}, a::check, {1, 4}, nullptr, 0, 0, nullptr, m::none, false, true},
      {{"--quiet=yes"}, a::misused, {}, nullptr, 0, 0, "--quiet=yes", m::unknown},
      {{"-qv"}, a::misused, {}, nullptr, 0, 0, "-qv", m::unknown, false, true},
      {{"-h", "a.ogg"}, a::help, {}, nullptr, 0, 0, nullptr, m::none},
      {{"-qh"}, a::help, {}, nullptr, 0, 0, nullptr, m::none, false, true},
      {{"-ql", "x", "a.ogg"}, a::check, {3}, "x", 2, 0, nullptr, m::none, false, true},
      {{"-qlx", "a.ogg"}, a::check, {2}, "x", 1, 3, nullptr, m::none, false, true},
      {{"-lq", "a.ogg"}, a::check, {2}, "q", 1, 2, nullptr, m::none},
      {{"a.ogg", "-ql"}, a::misused, {1}, nullptr, 0, 0, "-ql", m::file_missing, false, true},
      {{"--json", "-q", "a.ogg"}, a::check, {3}, nullptr, 0, 0, nullptr, m::none, false, true, true},
      {{"--json=yes"}, a::misused, {}, nullptr, 0, 0, "--json=yes", m::unknown},
      {{"--q"}, a::misused, {}, nullptr, 0, 0, "--q", m::unknown},
  };
  for (const options_case& c : cases) {
    // The command line as failure messages show it. The quotes make an empty argument visible.
    std::string line = "brendlum-check";
    std::vector<std::string> words = {"brendlum-check"};
    // All words are in place before any pointer to them is taken; adding one later could move the
    // strings and leave argv dangling.
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
      // argv points into the strings of `words`, and so do the list and the misused argument in
      // the result. `words` therefore has to outlive the comparisons below.
      argv.push_back(word.data());
      if (argv.size() > 1) line += " '" + word + "'";
    }
    // The null after the last argument, as main's argv has it. It is not counted: argc comes from
    // `words`.
    argv.push_back(nullptr);
    const check_options options = read_check_options(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(options.action, c.action) << line;
    EXPECT_EQ(options.names, c.names) << line;
    // Compared as strings, since two char pointers would be compared by address. Null becomes
    // "(none)", so an unexpected list fails with readable text.
    EXPECT_EQ(options.list == nullptr ? "(none)" : std::string(options.list), c.list == nullptr ? "(none)" : c.list)
        << line;
    // Without a list there is no pointer to measure from, so index and offset are left unchecked
    // in those rows.
    if (c.list != nullptr) {
      EXPECT_EQ(options.list_index, c.list_index) << line;
      // The distance from the start of the argument shows that `list` points into argv itself, at
      // the right place, which equal text alone would not prove.
      EXPECT_EQ(options.list - argv[static_cast<std::size_t>(c.list_index)], c.list_offset) << line;
    }
    EXPECT_EQ(options.misused_argument == nullptr ? "(none)" : std::string(options.misused_argument),
              c.misused == nullptr ? "(none)" : c.misused)
        << line;
    // Checked in every row, so a command line that is read without misuse must also leave this at
    // none.
    EXPECT_EQ(options.how_misused, c.how) << line;
    EXPECT_EQ(options.only_stale, c.only_stale) << line;
    EXPECT_EQ(options.quiet, c.quiet) << line;
    EXPECT_EQ(options.json, c.json) << line;
  }
}

}  // namespace
