// SPDX-License-Identifier: MIT
// Names beyond ASCII: brendlum and brendlum-check open the very file the user
// named, and print the name as argv delivered it.
//
// On Linux argv holds the name's bytes as they are (here UTF-8). On Windows
// argv holds it in the ANSI code page, which replaces what it lacks by '?' or
// by a look-alike, while the file is opened by its wide name. Run against a
// Windows build, BRENDLUM_ANSI_CODE_PAGE names that code page; 1252, the
// Western one, is the one known here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

namespace {

// What the program prints for `args` from its first walk on; it must end
// with status 0.
std::string walks(const std::vector<std::string>& args, const std::string& dir) {
  const finished walked = run(brendlum(args, dir));
  EXPECT_EQ(walked.status, 0);
  const std::string& out = walked.out;
  const std::size_t walk_at = out.find(with_line_breaks("\nUntersuche"));
  EXPECT_NE(walk_at, std::string::npos) << out;
  return walk_at == std::string::npos ? out : out.substr(walk_at);
}

struct name_case {
  const char* on_disk;  // UTF-8
  const char* cp1252;   // as argv delivers it on Windows in code page 1252
  bool exists;
};

const name_case cases[] = {
    {"Gr\xC3\xBC\xC3\x9F"
     "e.ogg",
     "Gr\xFC\xDF"
     "e.ogg",
     true},                                                                      // the code page holds it
    {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.ogg", "???.ogg", true},               // Japanese: none of it
    {"x\xF0\x9F\x8E\xB5y.ogg", "x??y.ogg", true},                                // an emoji: a '?' for each UTF-16 half
    {"\xEF\xBD\x94\xEF\xBD\x85\xEF\xBD\x93\xEF\xBD\x94.ogg", "test.ogg", true},  // full-width look-alikes
    {"\xE3\x81\xAA\xE3\x81\x84.ogg", "??.ogg", false},                           // missing
};

TEST(file_names, a_name_opens_the_file_it_names_and_is_printed_as_argv_holds_it) {
  const char* code_page = std::getenv("BRENDLUM_ANSI_CODE_PAGE");
  const bool windows = code_page != nullptr && *code_page != '\0';
  if (windows && std::string(code_page) != "1252") GTEST_SKIP() << "no expected names for code page " << code_page;

  const std::string dir = make_temp_dir();
  const std::string good = make_page({100, 3}, 1, 0, 1);
  const std::string right = last_of_stream(make_page({255, 40}, 1, 1, 2));
  const std::string wrong = spoil_checksum(right, 1);
  // What the narrow name of the full-width one would open instead: a file
  // of one page.
  write_file(dir + "/test.ogg", good);

  std::vector<std::string> args;
  std::string expected;
  std::string looked;  // by brendlum-check
  for (const name_case& c : cases) {
    if (c.exists) write_file(dir + "/" + c.on_disk, good + wrong);
    args.emplace_back(c.on_disk);
    const std::string printed = windows ? c.cp1252 : c.on_disk;
    if (c.exists) {
      expected += examining(printed) + ok(1, good) + corrected(2, wrong, right);
      looked += examining(printed) + should_be(2, wrong, right) + closing(printed, 2, 1);
    } else {
      expected += cannot_open(printed);
      looked += cannot_open(printed) + "\n";
    }
  }

  const finished checked = run(brendlum_check(args, dir));
  EXPECT_EQ(checked.out, with_line_breaks(looked + summary(5, 4, 1, 4, 4)));
  EXPECT_EQ(checked.status, 2);
  EXPECT_EQ(walks(args, dir), with_line_breaks(expected));

  for (const name_case& c : cases) {
    if (c.exists) {
      EXPECT_TRUE(read_file(dir + "/" + c.on_disk) == good + right) << c.cp1252 << " was not corrected";
    }
  }
  EXPECT_TRUE(read_file(dir + "/test.ogg") == good) << "test.ogg was written, though not named";
}

// A deep music folder: names past 300 characters, relative and absolute, in
// a tree whose full path is as long. Windows opens such names only in the
// form that bypasses its MAX_PATH limit of 260 characters; they are printed
// as given.
TEST(file_names, a_name_past_300_characters_opens_the_file_it_names) {
  const std::string dir = make_temp_dir();
  std::string relative;
  for (int level = 1; level <= 7; ++level) {
    relative += "Folder " + std::to_string(level) + " of a deep music library, many albums/";
  }
  std::filesystem::create_directories(dir + "/" + relative);
  const std::string good = make_page({100, 3}, 1, 0, 1);
  const std::string right = last_of_stream(make_page({255, 40}, 1, 1, 2));
  const std::string wrong = spoil_checksum(right, 2);
  const std::string relative_name = relative + "relative name.ogg";
  const std::string absolute_name = dir + "/" + relative + "absolute name.ogg";
  const std::vector<std::string> names = {relative_name, absolute_name};
  const std::vector<std::string> paths = {dir + "/" + relative_name, absolute_name};
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_GT(names[i].size(), 300u);
    write_file(paths[i], good + wrong);
    expected += examining(names[i]) + ok(1, good) + corrected(2, wrong, right);
  }

  EXPECT_EQ(walks(names, dir), with_line_breaks(expected));
  for (const std::string& path : paths) EXPECT_TRUE(read_file(path) == good + right) << path << " was not corrected";
}

}  // namespace
