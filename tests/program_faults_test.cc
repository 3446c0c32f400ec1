// SPDX-License-Identifier: MIT
// The built program against files and file systems that fail it for real:
// special files that cannot be read or never end, corrections the system
// refuses to write, names that cannot be opened for writing. Each named file
// ends with its message, the next one is still walked, and nothing is written
// but the checksum bytes of whole pages whose checksum is wrong.
//
// Some cases need root (to mount a small tmpfs, to run the program as
// another user); they say so when they are skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"
#include "run_program.h"
#include "tmpfs_mount.h"

namespace {

// Sets an environment variable for the length of a scope.
struct scoped_env {
  std::string name;
  std::string old;
  bool had;
  scoped_env(std::string n, const std::string& value) : name(std::move(n)) {
    const char* v = std::getenv(name.c_str());
    had = v != nullptr;
    if (had) old = v;
    setenv(name.c_str(), value.c_str(), 1);
  }
  ~scoped_env() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;
};

struct program_faults : testing::Test {
  std::string dir = make_temp_dir();
  // The file named after the faulty one: walked, and its wrong page mended.
  std::string good = make_page({100, 3}, 1, 0, 1);
  std::string right = make_page({255, 255, 40}, 1, 1, 2);
  std::string wrong = spoil_checksum(right, 2);
  std::string next_walk = examining("next.ogg") + ok(1, good) + corrected(2, wrong, right);

  void SetUp() override {
    const char* other = std::getenv("BRENDLUM_UNDER_TEST");
    if (other != nullptr && *other != '\0')
      GTEST_SKIP() << "these cases need the Linux program itself, not one run through BRENDLUM_UNDER_TEST";
    write_file(dir + "/next.ogg", good + wrong);
  }

  // Runs the program on `args` followed by next.ogg and checks that next.ogg
  // was walked and mended; returns what it printed before next.ogg's walk.
  std::string run_then_next(std::vector<std::string> args) {
    write_file(dir + "/next.ogg", good + wrong);
    args.emplace_back("next.ogg");
    int status = -1;
    const std::string out = run_program(args, dir, &status);
    EXPECT_EQ(status, 0);
    const std::string tail = with_line_breaks(next_walk);
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << "next.ogg was not walked:\n"
        << out;
    EXPECT_EQ(read_file(dir + "/next.ogg"), good + right);
    return out.size() >= tail.size() ? out.substr(0, out.size() - tail.size()) : out;
  }
};

// Files that are no files of pages: one that is always empty, one that never
// ends, and two that cannot be read from their first byte (the kernel
// refuses to read the program's own memory at address 0, and a pipe cannot
// be read at an offset).
TEST_F(program_faults, special_files_end_their_walk_with_their_message) {
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"/dev/null", ""},
      {"/dev/zero", page_line(1, not_a_page)},
      {"/proc/self/mem", read_error},
      {"pipe", read_error},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_then_next({c.name}), with_line_breaks(banner + examining(c.name) + c.message)) << c.name;
  }
}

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

  // Refused writes raise SIGXFSZ, which the program ignores. This test
  // process ignores it too while the limit holds, for its own sake.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const rlimit new_limit{limit, old_limit.rlim_max};
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &new_limit), 0);
  const std::string out = run_then_next({"limited.ogg"});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(out, with_line_breaks(banner + examining("limited.ogg") + corrected(1, a_bad, a) + ok(2, big) +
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
  // In between, a page that fills the gap: n lacing values, all 255 but the
  // last, which takes the rest.
  const std::size_t b_size = last_at - a.size();
  const std::size_t n = (b_size - 27 + 255) / 256;
  std::vector<int> lacing(n - 1, 255);
  lacing.push_back(static_cast<int>(b_size - 27 - n - 255 * (n - 1)));
  const std::string b = make_page(lacing, 1, 1, 3);
  ASSERT_EQ(a.size() + b.size(), last_at);

  const std::string path = full.path + "/sparse.ogg";
  const std::string head = a_bad + b + last;
  const std::string whole_last = last + std::string(5, '\0');
  std::string last_right = whole_last;
  const std::uint32_t crc = reference_crc(whole_last);
  for (int i = 0; i < 4; ++i) last_right[22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
  {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(last_at + 27)), 0);
    close(fd);
    // Fill the file system to its last block.
    const int filler = open((full.path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(filler, 0);
    const std::string chunk(block, 'x');
    while (write(filler, chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    close(filler);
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
  std::vector<int> lacing(15, 255);
  lacing.push_back(4071 - 27 - 16 - 255 * 15);
  const std::string a = make_page(lacing, 1, 0, 1);
  ASSERT_EQ(a.size(), 4071U);
  const std::string last = make_page({}, 1, 1, 2);
  std::string last_found = last.substr(0, 4096 - a.size()) + std::string(2, '\0');  // as the hole reads
  last_found[22] = static_cast<char>(last_found[22] ^ 0x5A);
  std::string last_right = last_found;
  const std::uint32_t crc = [&] {
    std::string zeroed = last_found;
    zeroed.replace(22, 4, 4, '\0');
    return reference_crc(zeroed);
  }();
  for (int i = 0; i < 4; ++i) last_right[22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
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
    const int filler = open((full.path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(filler, 0);
    const std::string chunk(4096, 'x');
    while (write(filler, chunk.data(), chunk.size()) > 0) {
    }
    while (write(filler, "x", 1) > 0) {
    }
    close(filler);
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

// A file whose owner may not write it, run as a user other than root, and a
// file on a file system mounted read-only: neither is opened, nor written.
TEST_F(program_faults, a_file_that_may_not_be_written_is_not_opened) {
  write_file(dir + "/locked.ogg", good + wrong);
  ASSERT_EQ(chmod((dir + "/locked.ogg").c_str(), 0444), 0);

  // fakeroot, which a package build may run the tests under, only makes
  // believe that owners, modes and users change: the file stays writable to
  // the user running the tests, and a program run "as nobody" stays that user.
  if (std::getenv("FAKEROOTKEY") != nullptr) GTEST_SKIP() << "owners, modes and users are make-believe under fakeroot";
  std::unique_ptr<scoped_env> as_other_user;
  if (geteuid() == 0) {
    // Root may write any file: run the program as nobody instead, the owner
    // of both files (through its emulator, when it was cross-built).
    if (std::string(BRENDLUM_EXE).find_first_of(" \t") != std::string::npos)
      GTEST_SKIP() << "the program's path holds a space";
    std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    for (const std::string& word : program_command()) command += " " + word;
    as_other_user = std::make_unique<scoped_env>("BRENDLUM_UNDER_TEST", command);
    int status = -1;
    if (run_program({}, dir, &status).rfind(with_line_breaks(banner), 0) != 0)
      GTEST_SKIP() << "the program cannot be run as nobody here (setpriv missing, or its path closed to others)";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((dir + "/locked.ogg").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((dir + "/next.ogg").c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(run_then_next({"locked.ogg"}), with_line_breaks(banner + cannot_open("locked.ogg")));
  EXPECT_EQ(read_file(dir + "/locked.ogg"), good + wrong);
}

TEST_F(program_faults, a_file_on_a_read_only_file_system_is_not_opened) {
  const tmpfs_mount read_only(dir + "/ro", "size=64k");
  if (!read_only.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << read_only.why_not;
  write_file(read_only.path + "/a.ogg", good + wrong);
  ASSERT_EQ(read_only.make_read_only(), "");
  EXPECT_EQ(run_then_next({"ro/a.ogg"}), with_line_breaks(banner + cannot_open("ro/a.ogg")));
  EXPECT_EQ(read_file(read_only.path + "/a.ogg"), good + wrong);
}

}  // namespace

// On a FUSE file system (here bindfs, which shows one folder in another) the
// file can be changed underneath, where no lease and no mapping sees it: the
// report says so before the file's first correction, and mends it as
// anywhere else.
TEST_F(program_faults, on_a_fuse_file_system_the_report_says_what_is_not_seen) {
  if (system("command -v bindfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "bindfs is not installed";
  const std::string below = dir + "/below";
  const std::string above = dir + "/above";
  ASSERT_EQ(mkdir(below.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(above.c_str(), 0755), 0);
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
