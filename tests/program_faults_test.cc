// SPDX-License-Identifier: MIT
// The built program against file systems that fail it for real: corrections
// the system refuses to write, past the file size limit, on a full file
// system, and a file system that other machines may change. Each named file
// ends with its message, the next one is still walked, and nothing is written
// but the checksum bytes of whole pages whose checksum is wrong. (Special
// files, and files it may not write: both_programs_test.)
//
// Some cases need root (to mount a file system); they say so when they are
// skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "next_file.h"
#include "ogg_pages.h"
#include "tmpfs_mount.h"

namespace {

// Fills the file system that holds `dir` to its last byte. ext4 sets more
// blocks aside for a file being written than it ends up using (for its
// extent tree), and frees the rest once the data is on the disk, whenever
// the kernel gets round to that: on a busy machine, after the program has
// started. So the filler is written, synced and written again until nothing
// more goes in.
::testing::AssertionResult fill_up(const std::string& dir) {
  const int filler = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (filler < 0) return ::testing::AssertionFailure() << "cannot make a filler: " << std::strerror(errno);
  const std::string chunk(4096, 'x');
  for (;;) {
    off_t added = 0;
    for (ssize_t n; (n = write(filler, chunk.data(), chunk.size())) > 0;) added += n;
    for (ssize_t n; (n = write(filler, "x", 1)) > 0;) added += n;
    if (errno != ENOSPC || fsync(filler) != 0) {
      const int error = errno;
      close(filler);
      return ::testing::AssertionFailure() << "filling up: " << std::strerror(error);
    }
    if (added == 0) break;
  }
  close(filler);
  return ::testing::AssertionSuccess();
}

struct program_faults : with_next_file {
  void SetUp() override {
    if (!program_is_built_here())
      GTEST_SKIP() << "these cases need the Linux program itself, not one run through BRENDLUM_UNDER_TEST";
    put_next();
  }

  // Runs the program on `args` followed by next.ogg, within the file size
  // limit `limit`, and checks that next.ogg was walked and mended; returns
  // what it printed before next.ogg's walk.
  std::string run_then_next(std::vector<std::string> args, rlim_t limit = RLIM_INFINITY) {
    put_next();
    args.emplace_back("next.ogg");
    launch how = brendlum(args, dir);
    how.file_size_limit = limit;
    const finished walked = run(how);
    EXPECT_EQ(walked.status, 0);
    const std::string& out = walked.out;
    const std::string tail = with_line_breaks(next_walk());
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << "next.ogg was not walked:\n"
        << out;
    EXPECT_EQ(read_file(dir + "/next.ogg"), good + right);
    return out.size() >= tail.size() ? out.substr(0, out.size() - tail.size()) : out;
  }
};

// Past the file size limit the system refuses every write, also within the
// file; the walk reports each refused correction and goes on to the end.
TEST_F(program_faults, corrections_past_the_file_size_limit_fail_and_the_walk_goes_on) {
  constexpr rlim_t limit = 4096;
  const std::string a = make_page({200}, 1, 0, 3);
  const std::string a_bad = spoil_checksum(a, 0);
  const std::string big = make_page(std::vector<int>(20, 255), 1, 1, 4);  // carries the file past the limit
  const std::string b = make_page({50, 60}, 1, 2, 5);
  const std::string b_bad = spoil_checksum(b, 3);
  const std::string c = make_page({}, 1, 3, 6);
  const std::string c_bad = spoil_checksum(c, 1);
  const std::string file = a_bad + big + b_bad + a + c_bad;
  ASSERT_GT(a_bad.size() + big.size(), limit);
  write_file(dir + "/limited.ogg", file);

  // Refused writes raise SIGXFSZ, which the program ignores.
  EXPECT_EQ(run_then_next({"limited.ogg"}, limit),
            with_line_breaks(banner + examining("limited.ogg") + corrected(1, a_bad, a) + ok(2, big) +
                             failed(3, b_bad, b) + ok(4, a) + failed(5, c_bad, c)));
  EXPECT_EQ(read_file(dir + "/limited.ogg"), a + big + b_bad + a + c_bad);
}

// On a full file system a write into blocks the file already has succeeds;
// one into a hole of a sparse file needs a new block and fails. The last page
// here has its checksum bytes in such a hole.
TEST_F(program_faults, a_correction_on_a_full_file_system_fails) {
  const tmpfs_mount full(dir + "/full", "size=64k");
  if (!full.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << full.why_not;

  // A tmpfs block is a memory page: 4 KiB on x86, 4, 16 or 64 KiB on ARM.
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0 || page_size > 65536) GTEST_SKIP() << "no layout here for blocks of " << page_size << " bytes";
  const auto block = static_cast<std::size_t>(page_size);
  const std::string a = make_page({255, 100}, 1, 0, 1);
  const std::string a_bad = spoil_checksum(a, 1);
  // The last page begins 22 bytes before the second block: its checksum and
  // everything after it (n = 0, so 27 bytes in all) lie in the hole.
  const std::size_t last_at = block - 22;
  const std::string last = make_page({}, 1, 2, 2).substr(0, 22);
  // In between, a page that fills the gap.
  const std::string b = page_of_size(last_at - a.size(), 1, 1, 3);
  ASSERT_EQ(a.size() + b.size(), last_at);

  const std::string path = full.path + "/sparse.ogg";
  const std::string head = a_bad + b + last;
  const std::string whole_last = last + std::string(5, '\0');
  const std::string last_right = with_right_checksums(whole_last);
  {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(last_at + 27)), 0);
    close(fd);
    ASSERT_TRUE(fill_up(full.path));
  }
  const std::string before = read_file(path);
  ASSERT_EQ(before.size(), last_at + 27);
  std::string after = before;
  after.replace(0, a.size(), a);

  // With the lease the checksum goes in by a write; without it (another
  // program holds the file open), through a mapping, where the lack of space
  // comes as a fault.
  for (const bool held_open : {false, true}) {
    SCOPED_TRACE(held_open ? "held open by another program" : "nobody else has it open");
    {  // Page 1 as it was, the hole left a hole.
      const int fd = open(path.c_str(), O_WRONLY);
      ASSERT_EQ(pwrite(fd, a_bad.data(), a_bad.size(), 0), static_cast<ssize_t>(a_bad.size()));
      close(fd);
    }
    const int holder = held_open ? open(path.c_str(), O_RDONLY) : -1;
    EXPECT_EQ(run_then_next({"full/sparse.ogg"}),
              with_line_breaks(banner + examining("full/sparse.ogg") + corrected(1, a_bad, a) + ok(2, b) +
                               failed(3, whole_last, last_right)));
    if (holder >= 0) close(holder);
    EXPECT_EQ(read_file(path), after);
  }
}

// On a full ext4 file system a checksum that crosses from a block the file
// has into a hole: its first bytes could be written, its last cannot. The
// four bytes are never left part new, part old, whether they go by a write
// that the system takes only in part (with the lease) or through a mapping
// whose second memory page cannot be had (another program holds the file
// open).
TEST_F(program_faults, a_checksum_half_in_a_hole_of_a_full_file_system_stays_whole) {
  const ext4_mount full(dir + "/ext4", 16);
  if (!full.mounted) GTEST_SKIP() << "cannot mount an ext4 image here: " << full.why_not;
  // The first page fills 4071 bytes, so that the second one's checksum lies
  // at 4093 to 4096, its last byte in the second block, a hole.
  const std::string a = page_of_size(4071, 1, 0, 1);
  const std::string last = make_page({}, 1, 1, 2);
  // As the hole reads.
  const std::string last_found = spoil_checksum(last.substr(0, 4096 - a.size()) + std::string(2, '\0'), 0);
  const std::string last_right = with_right_checksums(last_found);
  ASSERT_NE(last_right[25], last_found[25]) << "the byte in the hole must change too";

  const std::string path = full.path + "/h.ogg";
  {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string head = spoil_checksum(a, 1) + last_found.substr(0, 4096 - a.size());
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(a.size() + last.size())), 0);
    ASSERT_EQ(fsync(fd), 0);
    close(fd);
    ASSERT_TRUE(fill_up(full.path));
  }
  for (const bool held_open : {false, true}) {
    SCOPED_TRACE(held_open ? "held open by another program" : "nobody else has it open");
    {
      const int fd = open(path.c_str(), O_WRONLY);
      const std::string a_bad = spoil_checksum(a, 1);
      ASSERT_EQ(pwrite(fd, a_bad.data(), a_bad.size(), 0), static_cast<ssize_t>(a_bad.size()));
      close(fd);
    }
    const int holder = held_open ? open(path.c_str(), O_RDONLY) : -1;
    EXPECT_EQ(run_then_next({"ext4/h.ogg"}),
              with_line_breaks(banner + examining("ext4/h.ogg") + corrected(1, spoil_checksum(a, 1), a) +
                               failed(2, last_found, last_right)));
    if (holder >= 0) close(holder);
    EXPECT_TRUE(read_file(path) == a + last_found) << "the file holds other bytes";
  }
}

// On a FUSE file system (here bindfs, which shows one folder in another) the
// file can be changed underneath, where no lease and no mapping sees it: the
// report says so before the file's first correction, and mends it as
// anywhere else.
TEST_F(program_faults, on_a_fuse_file_system_the_report_says_what_is_not_seen) {
  // A shell looks bindfs up and mounts with it, on the test's own folders.
  // NOLINTNEXTLINE(bugprone-command-processor)
  if (system("command -v bindfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "bindfs is not installed";
  const std::string below = dir + "/below";
  const std::string above = dir + "/above";
  ASSERT_EQ(mkdir(below.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(above.c_str(), 0755), 0);
  // NOLINTNEXTLINE(bugprone-command-processor)
  if (system(("bindfs '" + below + "' '" + above + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a FUSE file system here";
  struct unmount_at_end {
    std::string path;
    ~unmount_at_end() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{above};
  write_file(below + "/a.ogg", good + wrong);
  EXPECT_EQ(run_then_next({"above/a.ogg"}),
            with_line_breaks(banner + examining("above/a.ogg") + ok(1, good) +
                             "Achtung: Datei auf einem Netzwerk- oder FUSE-Dateisystem! Aenderungen von anderen "
                             "Rechnern oder am Dateisystem vorbei werden nicht bemerkt.\n" +
                             corrected(2, wrong, right)));
  EXPECT_EQ(read_file(below + "/a.ogg"), good + right);
}

}  // namespace
