// SPDX-License-Identifier: MIT
#include "file_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes a snapshot of a file's times and bytes through one descriptor, and checks a later snapshot
// against it. A file that cannot be opened or examined fails the test and gives no bytes and zero
// times.
file_state state_of(const std::string& path) {
  file_state state;
  int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  // Linux refuses O_NOATIME with EPERM to a caller who neither owns the file nor is privileged;
  // the plain open may then move the access time.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    if (fd >= 0) close(fd);
    return state;
  }
  // The times come from before the read below, so an access time moved by that read is not in this
  // snapshot.
  state.modified = status.st_mtim;
  state.changed = status.st_ctim;
  state.accessed = status.st_atim;
  char chunk[65536];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) state.bytes.append(chunk, static_cast<std::size_t>(n));
  close(fd);
  return state;
}

namespace {

// Both fields count: 5 s 100 ns differs from 5 s 200 ns.
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

void expect_unchanged(const std::string& path, const file_state& before, bool access_time) {
  const file_state after = state_of(path);
  // Comparing inside EXPECT_TRUE keeps the file's whole contents out of the failure message.
  EXPECT_TRUE(after.bytes == before.bytes) << path << ": its bytes changed";
  EXPECT_TRUE(same_time(after.modified, before.modified)) << path << ": its modification time changed";
  // Setting the modification time back by utimensat still moves this one.
  EXPECT_TRUE(same_time(after.changed, before.changed)) << path << ": its change time changed";
  if (access_time) {
    EXPECT_TRUE(same_time(after.accessed, before.accessed)) << path << ": its access time changed";
  }
}
