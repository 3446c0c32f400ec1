// SPDX-License-Identifier: MIT
// Put in front of the program with LD_PRELOAD, this library makes the system
// act at moments a test chooses, which no outside program could hit on time:
//
//   BRENDLUM_CLOSE_FAILS=NAME[,NAME...]
//     Closing a stream on a file of one of these names closes it, then
//     reports EDQUOT, as a network file system over its quota reports a
//     failed write-back.
//   BRENDLUM_TRUNCATE_AT_WRITE=N:NAME
//     At the N-th write into the file named NAME, another process truncates
//     the file to 0 bytes. The write goes on once the kernel reports that
//     process waiting for the file's lease (the program waits for it to end
//     before it exits), or, when the file has no lease, once it is done.
//
// NAME is the file's last path component.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The path of the file that descriptor `fd` is open on, or empty.
std::string path_of(int fd) {
  if (fd < 0) return {};
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Whether `path` names a file called `name`, or one of the comma-separated
// names in it.
bool names(const std::string& path, const char* name) {
  if (path.empty() || name == nullptr) return false;
  const std::string base = path.substr(path.rfind('/') + 1);
  const std::string list = std::string(",") + name + ",";
  return list.find("," + base + ",") != std::string::npos;
}

pid_t truncator = -1;

void wait_for_truncator() {
  if (truncator > 0) waitpid(truncator, nullptr, 0);
}

}  // namespace

extern "C" int fclose(std::FILE* stream) {
  static const auto real = reinterpret_cast<int (*)(std::FILE*)>(dlsym(RTLD_NEXT, "fclose"));
  const bool fail = names(path_of(fileno(stream)), std::getenv("BRENDLUM_CLOSE_FAILS"));
  const int result = real(stream);
  if (!fail || result != 0) return result;
  errno = EDQUOT;
  return EOF;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" ssize_t pwrite64(int fd, const void* bytes, std::size_t size, off64_t offset) {
  static const auto real =
      reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off64_t)>(dlsym(RTLD_NEXT, "pwrite64"));
  static int writes = 0;
  const char* setting = std::getenv("BRENDLUM_TRUNCATE_AT_WRITE");
  const char* colon = setting != nullptr ? std::strchr(setting, ':') : nullptr;
  const std::string target = colon != nullptr ? path_of(fd) : std::string();
  if (colon != nullptr && names(target, colon + 1) && ++writes == std::atoi(setting)) {
    const bool leased = fcntl(fd, F_GETLEASE) == F_WRLCK;
    truncator = fork();
    if (truncator == 0) _exit(truncate(target.c_str(), 0) == 0 ? 0 : 1);
    if (leased) {
      // The truncate waits for the lease; the kernel shows that by the
      // lease's pending type, no longer a write lease.
      std::atexit(wait_for_truncator);
      while (fcntl(fd, F_GETLEASE) == F_WRLCK) usleep(1000);
    } else {
      wait_for_truncator();  // nothing holds it up
    }
  }
  return real(fd, bytes, size, offset);
}
