// SPDX-License-Identifier: MIT
// brendlum and brendlum-check on the same files that the system treats in
// its own way: special files that cannot be read or never end, a file the
// user may not write, a file on a read-only mount. brendlum opens no file it
// may not write, and never reads it; brendlum-check checks what it can read
// and leaves every file as it was, its bytes and its times. Either way the
// next named file is walked. Each case is a row for each program.
//
// Some cases need root (to mount a small tmpfs, to run the programs as
// another user); they say so when they are skipped. A row runs only for a
// program built here, not one that BRENDLUM_UNDER_TEST or
// BRENDLUM_CHECK_UNDER_TEST names.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "file_state.h"
#include "files.h"
#include "launch.h"
#include "next_file.h"
#include "ogg_pages.h"
#include "tmpfs_mount.h"

namespace {

enum class program { brendlum, check };

const char* name_of(program p) { return p == program::brendlum ? "brendlum" : "brendlum-check"; }

bool built_here(program p) { return p == program::brendlum ? program_is_built_here() : checker_is_built_here(); }

struct both_programs : with_next_file {
  // A file with one wrong page of two, and what brendlum-check says of it.
  std::string lying_lines(const std::string& name) const {
    return examining(name) + should_be(2, wrong, right) + closing(name, 2, 1);
  }

  void SetUp() override {
    if (!program_is_built_here() && !checker_is_built_here())
      GTEST_SKIP() << "these cases need the Linux programs themselves, not those run through BRENDLUM_UNDER_TEST";
  }

  // Runs `who` on `args` and next.ogg, with `prefix` before its command;
  // checks its output, its status and next.ogg afterwards.
  void run_then_next(program who, std::vector<std::string> args, const std::string& out, int status,
                     const std::vector<std::string>& prefix = {}) const {
    put_next();
    args.emplace_back("next.ogg");
    launch how = who == program::brendlum ? brendlum(args, dir) : brendlum_check(args, dir);
    how.command.insert(how.command.begin(), prefix.begin(), prefix.end());
    const finished end = run(how);
    EXPECT_EQ(end.out, with_line_breaks(out));
    EXPECT_EQ(end.status, status);
    EXPECT_EQ(read_file(dir + "/next.ogg"), who == program::brendlum ? good + right : good + wrong) << "next.ogg";
  }
};

// Files that are no files of pages: one that is always empty, one that never
// ends, and two that cannot be read from their first byte: the kernel
// refuses to read the program's own memory at address 0, and a named pipe
// cannot be read at an offset (nor may it keep a program waiting for a
// writer).
TEST_F(both_programs, special_files_end_their_walk_and_the_next_file_is_walked) {
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  const auto looked = [&](const std::string& name, const std::string& lines, std::uint64_t unreadable) {
    // A file that could be read holds no page.
    return examining(name) + lines + closing(name, 0, 0) + next_looked() +
           summary(2, 1, unreadable, 1, 1, {.not_ogg = unreadable == 0 ? 1u : 0u});
  };
  const auto mended = [&](const std::string& name, const std::string& lines) {
    return banner + examining(name) + lines + next_walk();
  };
  const struct {
    program who;
    const char* name;
    std::string out;
    int status;
  } cases[] = {
      {program::brendlum, "/dev/null", mended("/dev/null", ""), 0},
      {program::brendlum, "/dev/zero", mended("/dev/zero", page_line(1, not_a_page)), 0},
      {program::brendlum, "/proc/self/mem", mended("/proc/self/mem", read_error), 0},
      {program::brendlum, "pipe", mended("pipe", read_error), 0},
      {program::check, "/dev/null", looked("/dev/null", no_page, 0), 1},
      {program::check, "/dev/zero", looked("/dev/zero", page_line(1, not_a_page) + no_ogg_page, 0), 1},
      {program::check, "/proc/self/mem", looked("/proc/self/mem", read_error, 1), 2},
      {program::check, "pipe", looked("pipe", read_error, 1), 2},
  };
  for (const auto& c : cases) {
    if (!built_here(c.who)) continue;
    SCOPED_TRACE(std::string(name_of(c.who)) + " " + c.name);
    run_then_next(c.who, {c.name}, c.out, c.status);
  }
}

// Makes *prefix the words that run a program as a user who may not write
// locked.ogg: as nobody when the tests run as root, who may write any file
// (nobody then owns the folder, locked.ogg and next.ogg); else none, as the
// user running the tests may not write a file made read-only. Empty when
// that worked, else why not.
std::string as_a_user_who_may_not_write(const std::string& dir, std::vector<std::string>* prefix) {
  // fakeroot, which a package build may run the tests under, only makes
  // believe that owners, modes and users change.
  if (std::getenv("FAKEROOTKEY") != nullptr) return "owners, modes and users are make-believe under fakeroot";
  if (geteuid() != 0) return {};
  *prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  launch how = brendlum_check({"--version"}, dir);
  how.command.insert(how.command.begin(), prefix->begin(), prefix->end());
  if (run(how).out.find("brendlum-check") == std::string::npos)
    return "the programs cannot be run as nobody here (setpriv missing, or their path closed to others)";
  for (const std::string& path : {dir, dir + "/locked.ogg", dir + "/next.ogg"}) {
    if (chown(path.c_str(), 65534, 65534) != 0) return std::strerror(errno);
  }
  if (chmod(dir.c_str(), 0755) != 0) return std::strerror(errno);
  return {};
}

// A file whose owner may not write it, and (when the tests run as root)
// another user's file that others may read: brendlum cannot open them for
// writing, and neither reads nor writes them; brendlum-check checks them.
// The owner keeps the access time; another user's file may get a new one
// from brendlum-check, as from any reader.
TEST_F(both_programs, a_file_the_user_may_not_write_is_checked_and_not_opened_to_mend) {
  write_file(dir + "/locked.ogg", good + wrong);
  write_file(dir + "/others.ogg", good + wrong);
  put_next();
  ASSERT_EQ(chmod((dir + "/locked.ogg").c_str(), 0444), 0);
  ASSERT_EQ(chmod((dir + "/others.ogg").c_str(), 0644), 0);
  std::vector<std::string> prefix;
  if (const std::string why = as_a_user_who_may_not_write(dir, &prefix); !why.empty()) GTEST_SKIP() << why;
  const bool as_nobody = geteuid() == 0;
  const struct {
    program who;
    const char* name;
    bool others;  // another user's, who lets others read it (as nobody alone)
    std::string out;
    int status;
  } cases[] = {
      {program::brendlum, "locked.ogg", false, banner + cannot_open("locked.ogg") + next_walk(), 0},
      {program::brendlum, "others.ogg", true, banner + cannot_open("others.ogg") + next_walk(), 0},
      {program::check, "locked.ogg", false, lying_lines("locked.ogg") + next_looked() + summary(2, 2, 0, 2, 2), 1},
      {program::check, "others.ogg", true, lying_lines("others.ogg") + next_looked() + summary(2, 2, 0, 2, 2), 1},
  };
  for (const auto& c : cases) {
    if (!built_here(c.who) || (c.others && !as_nobody)) continue;
    SCOPED_TRACE(std::string(name_of(c.who)) + " " + c.name);
    const file_state before = state_of(dir + "/" + c.name);
    run_then_next(c.who, {c.name}, c.out, c.status, prefix);
    expect_unchanged(dir + "/" + c.name, before, !c.others || c.who != program::check);
  }
}

TEST_F(both_programs, a_file_on_a_read_only_mount_is_checked_and_not_opened_to_mend) {
  const tmpfs_mount read_only(dir + "/ro", "size=64k");
  if (!read_only.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << read_only.why_not;
  write_file(dir + "/ro/right.ogg", good + right);
  write_file(dir + "/ro/lying.ogg", good + wrong);
  ASSERT_EQ(read_only.make_read_only(), "");
  const file_state right_before = state_of(dir + "/ro/right.ogg");
  const file_state lying_before = state_of(dir + "/ro/lying.ogg");
  const struct {
    program who;
    std::string out;
    int status;
  } cases[] = {
      {program::brendlum, banner + cannot_open("ro/right.ogg") + cannot_open("ro/lying.ogg") + next_walk(), 0},
      {program::check,
       examining("ro/right.ogg") + closing("ro/right.ogg", 2, 0) + lying_lines("ro/lying.ogg") + next_looked() +
           summary(3, 2, 0, 2, 2),
       1},
  };
  for (const auto& c : cases) {
    if (!built_here(c.who)) continue;
    SCOPED_TRACE(name_of(c.who));
    run_then_next(c.who, {"ro/right.ogg", "ro/lying.ogg"}, c.out, c.status);
    expect_unchanged(dir + "/ro/right.ogg", right_before, true);
    expect_unchanged(dir + "/ro/lying.ogg", lying_before, true);
  }
}

}  // namespace
