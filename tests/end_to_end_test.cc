// SPDX-License-Identifier: MIT
// The built program as its users run it: whole standard output compared byte
// for byte, and the exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

namespace {

// A status other than 0 is only recorded as a failure, so the output is still returned and
// compared as well.
std::string walk(const std::vector<std::string>& args, const std::string& dir) {
  const finished walked = run(brendlum(args, dir));
  EXPECT_EQ(walked.status, 0);
  return walked.out;
}

// gtest builds the fixture anew for each test, so no test sees files another one corrected. The
// members are initialised in the order they stand: the pages must come before the expected lines
// made from them.
struct e2e : testing::Test {
  std::string dir = make_temp_dir();
  std::string good = make_page({100, 3}, 1, 0, 1);
  // Built from the same arguments as `right`, so a corrected file can be compared with `good +
  // right` byte for byte.
  std::string wrong = spoil_checksum(make_page({255, 255, 40}, 1, 1, 2), 2);
  std::string right = make_page({255, 255, 40}, 1, 1, 2);
  std::string ok1 = ok(1, good);
  std::string ok2 = ok(2, right);
  std::string corrected2 = corrected(2, wrong, right);
};

TEST_F(e2e, without_arguments_prints_the_usage) {
  EXPECT_EQ(
      walk({}, dir),
      with_line_breaks(banner + "\nUntersucht und korrigiert die Pruefsummen dir Seiten(pages) einer Ogg-Datei.\n"
                                "Um mehrere Dateien zu verarbeiten die Dateinamen hintereinander angeben.\n"
                                "\n   BRENDLUM Dateiname1 [Dateiname2] [Dateiname3] ...\n\n"
                                "Ausser den Pruefsummen muessen die Dateien gueltig sein, sonst klappts nicht.\n"));
}

TEST_F(e2e, names_that_cannot_be_opened_share_a_line) {
  write_file(dir + "/a.ogg", good + wrong);
  std::filesystem::create_directory(dir + "/folder");
  // Nothing stands between the first two texts, so a line break added after a failed name would
  // fail here. A folder counts as a name that cannot be opened, and the status stays 0.
  EXPECT_EQ(walk({"missing.ogg", "folder", "a.ogg", "gone"}, dir),
            with_line_breaks(banner + cannot_open("missing.ogg") + cannot_open("folder") + examining("a.ogg") + ok1 +
                             corrected2 + cannot_open("gone")));
  EXPECT_EQ(read_file(dir + "/a.ogg"), good + right);
}

TEST_F(e2e, the_same_file_twice_is_walked_twice) {
  write_file(dir + "/a b.ogg", good + wrong + "junk!");
  const std::string junk = page_line(3, not_a_page);
  // The second walk reads what the first wrote: page 2 is corrected once, then found right. The
  // five stray bytes are reported as number 3 both times.
  EXPECT_EQ(walk({"a b.ogg", "a b.ogg"}, dir), with_line_breaks(banner + examining("a b.ogg") + ok1 + corrected2 +
                                                                junk + examining("a b.ogg") + ok1 + ok2 + junk));
}

// Every argument is a file name, taken as it is: no options, no wildcards.
TEST_F(e2e, arguments_are_only_file_names) {
  write_file(dir + "/-", good);
  write_file(dir + "/--", good);
  write_file(dir + "/-h.ogg", good);
  // Gives `*.ogg` something to match: were it expanded, this file would show up in the output.
  write_file(dir + "/x.ogg", good);
  EXPECT_EQ(walk({"-", "--", "-h.ogg", "*.ogg", "--help"}, dir),
            with_line_breaks(banner + examining("-") + ok1 + examining("--") + ok1 + examining("-h.ogg") + ok1 +
                             cannot_open("*.ogg") + cannot_open("--help")));
}

}  // namespace
