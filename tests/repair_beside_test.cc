// SPDX-License-Identifier: MIT
// brendlum-repair while another program has the file: it writes only at the
// end of its walk, and only where the file still holds what the walk read.
// Another program writes the file after the walk read it and before the
// repair's writes; opens it to read, which breaks the lease, in the middle
// of them; or truncates it then. The other program's bytes win, the file is
// never made longer, the report says which pages were written, and the
// journal gives back the file as it was wherever it still holds the
// repair's bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

namespace {

struct beside_case {
  const char* name;
  std::vector<std::string> environment;  // the preload's settings, for a.ogg
  bool held_open;                        // a reader holds the file: no lease, writes through the mapping
  const char* file_after;                // "right", "other" or "empty"
  std::size_t written;                   // pages
  int status;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(repair_beside, another_programs_bytes_win_and_the_report_says_what_was_written) {
  if (!program_is_built_here()) GTEST_SKIP() << "the preload needs the Linux program itself";
  const std::string dir = make_temp_dir();
  // Pages that carry 0 for a checksum, which the whole file must show to
  // the end before one is written.
  constexpr std::size_t pages = 3000;
  std::string right;
  std::string other;
  for (std::size_t i = 0; i < pages; ++i) {
    right += page_of_size(200, 7, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
    other += spoil_checksum(page_of_size(200, 9, static_cast<std::uint32_t>(i), 0), 1);
  }
  std::string stale = right;
  for (std::size_t at = 0; at < stale.size(); at += 200) stale.replace(at + 22, 4, std::string(4, '\0'));
  write_file(dir + "/other.ogg", other);
  const std::string preload = "LD_PRELOAD=" + fault_library();
  const std::string rewrite = "BRENDLUM_SWAP_CONTENT=" + dir + "/other.ogg";
  const std::vector<beside_case> cases = {
      {"rewritten before the writes, the lease",
       {preload, rewrite, "BRENDLUM_REWRITE_AT_SYNC=a.ogg"},
       false,
       "other",
       0,
       2},
      {"rewritten before the writes, held open",
       {preload, rewrite, "BRENDLUM_REWRITE_AT_SYNC=a.ogg"},
       true,
       "other",
       0,
       2},
      // Times that move in steps, as on FAT, do not tell of the change: the
      // pages read again do.
      {"rewritten before the writes, held open, the times in steps",
       {preload, rewrite, "BRENDLUM_REWRITE_AT_SYNC=a.ogg", "BRENDLUM_FROZEN_TIMES=a.ogg"},
       true,
       "other",
       0,
       2},
      {"opened to read amid the writes", {preload, "BRENDLUM_READ_AT_WRITE=3:a.ogg"}, false, "right", 3000, 0},
      {"truncated amid the writes", {preload, "BRENDLUM_TRUNCATE_AT_WRITE=3:a.ogg"}, false, "empty", 3, 2},
  };
  for (const beside_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/a.ogg", stale);
    write_file(dir + "/b.ogg", stale);
    std::filesystem::remove(dir + "/j");
    const int holder = c.held_open ? open((dir + "/a.ogg").c_str(), O_RDONLY) : -1;
    launch how = brendlum_repair({"--journal=j", "a.ogg", "b.ogg"}, dir);
    how.environment = c.environment;
    const finished done = run(how);
    if (holder >= 0) close(holder);
    EXPECT_EQ(done.status, c.status) << done.out;
    const std::string expected = std::string(c.file_after) == "right"   ? right
                                 : std::string(c.file_after) == "other" ? other
                                                                        : "";
    EXPECT_TRUE(read_file(dir + "/a.ogg") == expected) << "a.ogg is not as it should be";
    // A line for each page the repair wrote to a.ogg, and one "not
    // written" for each other.
    const std::string of_a = done.out.substr(0, done.out.find("Untersuche Datei b.ogg"));
    EXPECT_EQ(count_of(of_a, " geschrieben\n"), c.written) << of_a;
    EXPECT_EQ(count_of(of_a, " nicht geschrieben, Datei unveraendert\n"), pages - c.written) << of_a;
    if (c.status != 0) {
      EXPECT_NE(of_a.find("Datei wird von einem anderen Programm benutzt!"), std::string::npos) << of_a;
    }
    EXPECT_TRUE(read_file(dir + "/b.ogg") == right) << "the next file was not repaired";
    // The undo puts back what still holds the repair's bytes.
    const finished undone = run(brendlum_repair({"--undo", "j"}, dir));
    EXPECT_TRUE(read_file(dir + "/a.ogg") == (std::string(c.file_after) == "right" ? stale : expected)) << undone.out;
    EXPECT_TRUE(read_file(dir + "/b.ogg") == stale);
  }
}

}  // namespace
