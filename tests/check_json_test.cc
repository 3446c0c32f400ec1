// SPDX-License-Identifier: MIT
// brendlum-check --json: names given losslessly whatever their bytes, read
// back with Python's JSON parser. (Every kind of finding, against the
// lines, is in check_reasons_test; unreadable folders in check_folders_test.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "report_facts.h"
#include "terminal_run.h"

namespace {

// A name that is valid UTF-8 is a JSON string; any other, its bytes in hex.
// Either way json_facts.py gives back its very bytes.
TEST(check_json, every_name_is_given_back_byte_for_byte) {
  if (!checker_is_built_here()) GTEST_SKIP() << "names of any bytes are Linux's";
  const struct {
    std::string name;
    bool utf8;
  } cases[] = {
      {"plain.ogg", true},
      {"Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9F\x8E\xB5.ogg", true},  // UTF-8 beyond ASCII
      {"Caf\xE9.ogg", false},                                   // Latin-1
      {"two\nlines.ogg", true},
      {"tab\tand\x01"
       "control.ogg",
       true},
      {"quote\" and back\\slash.ogg", true},
      {"cut \xC3.ogg", false},           // a sequence cut short
      {"overlong \xC0\xAF.ogg", false},  // "/" in two bytes
      {"surrogate \xED\xA0\x80.ogg", false},
      {"beyond \xF4\x90\x80\x80.ogg", false},  // past U+10FFFF
      // A C1 control and a right-to-left override: escaped in the string.
      {"c1 \xC2\x85 and \xE2\x80\xAEgnos.ogg", true},
  };
  const std::string dir = make_temp_dir();
  const std::string page = spoil_checksum(make_page({100, 3}, 7, 0, 1), 1);
  std::vector<std::string> names;
  for (const auto& c : cases) {
    write_file(dir + "/" + c.name, page);
    names.push_back(c.name);
  }
  names.emplace_back("missing \xFF.ogg");
  const finished ran = run(brendlum_check(names, dir));
  const finished json = run(brendlum_check(
      [&] {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), names.begin(), names.end());
        return args;
      }(),
      dir));
  EXPECT_EQ(json.status, ran.status);
  const std::vector<std::string> facts = facts_of_json(json.out);
  std::vector<std::string> files;
  for (const std::string& fact : facts)
    if (fact.starts_with("file ") || fact.starts_with("unreadable_file ")) files.push_back(fact);
  ASSERT_EQ(files.size(), names.size()) << json.out;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(files[i], "file " + hex_of(cases[i].name) + " 1 1 1 1 true -") << cases[i].name;
    // The member that holds it: a JSON string, or the bytes.
    const std::string member =
        cases[i].utf8 ? "{\"kind\":\"file\",\"name\":\"" : "{\"kind\":\"file\",\"name_bytes\":\"";
    EXPECT_NE(json.out.find(member + (cases[i].utf8 ? "" : hex_of(cases[i].name))), std::string::npos) << cases[i].name;
  }
  EXPECT_EQ(files.back(), "unreadable_file " + hex_of(names.back()) + " ENOENT");
  EXPECT_EQ(json.out.find('\n'), json.out.find("}\n") + 1) << "a line break inside an object";
  EXPECT_EQ(json.out.find("\xE2\x80\xAE"), std::string::npos) << "a bidirectional control as it is";
  EXPECT_NE(json.out.find("c1 \\u0085 and \\u202egnos.ogg"), std::string::npos);

  // On a terminal, where names in lines are shown escaped, the objects are
  // the same bytes, each on a line of its own.
  launch on_terminal = brendlum_check({"--json", names[3]}, dir);
  on_terminal.terminal = true;
  on_terminal.out = to::terminal;
  on_terminal.locale = "C.UTF-8";
  const terminal_run shown = run_on_terminal(on_terminal);
  std::string lines = shown.terminal;
  for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.replace(at, 2, "\n");
  EXPECT_EQ(lines, run(brendlum_check({"--json", names[3]}, dir)).out);
}

}  // namespace
