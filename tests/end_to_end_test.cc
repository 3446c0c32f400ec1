// The built program as its users run it: whole standard output compared byte
// for byte, and the exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "ogg_pages.h"
#include "run_program.h"

namespace {

const std::string banner =
    "brendlum.exe\nvon den brendlum-Entwicklern (maintainers@users.noreply.c-seed-43e50b91.example)\n";

std::string run(const std::vector<std::string>& args, const std::string& dir) {
  int status = -1;
  std::string out = run_program(args, dir, &status);
  EXPECT_EQ(status, 0);
  return out;
}

std::string cannot_open(const std::string& name) {
  return "Kann \"" + name +
         "\" nicht \xF6"
         "ffnen!";
}
std::string examining(const std::string& name) { return "\nUntersuche Datei " + name + " ...\n"; }

struct e2e : testing::Test {
  std::string dir = make_temp_dir();
  std::string good = make_page({100, 3}, 1, 0, 1);
  std::string wrong = spoil_checksum(make_page({255, 255, 40}, 1, 1, 2), 2);
  std::string right = make_page({255, 255, 40}, 1, 1, 2);
  std::string ok1 = "... Page 1: chksum=" + hex8(stored_crc(good)) + " OK\n";
  std::string ok2 = "... Page 2: chksum=" + hex8(stored_crc(right)) + " OK\n";
  std::string corrected2 =
      "... Page 2: chksum=" + hex8(stored_crc(wrong)) + " corrected to " + hex8(stored_crc(right)) + "\n";
};

TEST_F(e2e, without_arguments_prints_the_usage) {
  EXPECT_EQ(
      run({}, dir),
      with_line_breaks(banner + "\nUntersucht und korrigiert die Pruefsummen dir Seiten(pages) einer Ogg-Datei.\n"
                                "Um mehrere Dateien zu verarbeiten die Dateinamen hintereinander angeben.\n"
                                "\n   BRENDLUM Dateiname1 [Dateiname2] [Dateiname3] ...\n\n"
                                "Ausser den Pruefsummen muessen die Dateien gueltig sein, sonst klappts nicht.\n"));
}

TEST_F(e2e, names_that_cannot_be_opened_share_a_line) {
  write_file(dir + "/a.ogg", good + wrong);
  std::filesystem::create_directory(dir + "/folder");
  EXPECT_EQ(run({"missing.ogg", "folder", "a.ogg", "gone"}, dir),
            with_line_breaks(banner + cannot_open("missing.ogg") + cannot_open("folder") + examining("a.ogg") + ok1 +
                             corrected2 + cannot_open("gone")));
  EXPECT_EQ(read_file(dir + "/a.ogg"), good + right);
}

TEST_F(e2e, the_same_file_twice_is_walked_twice) {
  write_file(dir + "/a b.ogg", good + wrong + "junk!");
  const std::string junk =
      "... Page 3: kann Header nicht identifizieren!\nFehler! Datei kein g\xFCltiger Ogg-Container!\n";
  EXPECT_EQ(run({"a b.ogg", "a b.ogg"}, dir), with_line_breaks(banner + examining("a b.ogg") + ok1 + corrected2 + junk +
                                                               examining("a b.ogg") + ok1 + ok2 + junk));
}

// Every argument is a file name, taken as it is: no options, no wildcards.
TEST_F(e2e, arguments_are_only_file_names) {
  write_file(dir + "/-", good);
  write_file(dir + "/--", good);
  write_file(dir + "/-h.ogg", good);
  write_file(dir + "/x.ogg", good);
  EXPECT_EQ(run({"-", "--", "-h.ogg", "*.ogg", "--help"}, dir),
            with_line_breaks(banner + examining("-") + ok1 + examining("--") + ok1 + examining("-h.ogg") + ok1 +
                             cannot_open("*.ogg") + cannot_open("--help")));
}

}  // namespace
