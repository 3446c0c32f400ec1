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
//   BRENDLUM_READ_AT_WRITE=N:NAME
//     The same, but the other process opens the file to read, reads a byte
//     and closes it (as `head -c1` does).
//
//   BRENDLUM_AT_SWAP=N:ACTION:NAME, with BRENDLUM_SWAP_CONTENT=PATH
//     A shared writable mapping of the file named NAME is made read-only, so
//     that the program's first write into each of its memory pages faults.
//     At the N-th such fault, which comes between the program's look at a
//     page and its swap of the checksum, another writer acts on the file, as
//     another program would at that moment; then the memory page becomes
//     writable and the program's write goes on. ACTION:
//       rewrite   writes the bytes of the file at PATH over the file
//       replace   truncates the file to 0 bytes and writes them (as cp does)
//       truncate  truncates the file to 0 bytes
//       sigN      sends the program signal N, as kill(1) does
//       kill      sends the program SIGKILL
//     and an action on the file may be followed by "+sigN": the signal is
//     sent right after it. A SIGSEGV sent to the program goes on to the
//     handler it had before.
//
//   BRENDLUM_MAP_LIMIT=BYTES:NAME
//     A shared writable mapping of the file named NAME longer than BYTES
//     fails with ENOMEM, as under an address space limit.
//
//   BRENDLUM_SIGNAL_AT_READ=SIGNAL:NAME
//     The program's first read of the file named NAME sends it signal number
//     SIGNAL, as kill(1) does, and the read goes on if the program does:
//     every file before NAME has been walked, NAME not.
//
//   BRENDLUM_FROZEN_TIMES=NAME
//     fstat of the file named NAME tells the modification and change times
//     it told the first time, whatever is written meanwhile: as a file
//     system whose times move in steps of seconds (FAT) tells them within
//     one step.
//
//   BRENDLUM_REWRITE_AT_SYNC=NAME, with BRENDLUM_SWAP_CONTENT=PATH
//     The program's first fsync (of any file: brendlum-repair's journal
//     before its writes) has another program write the bytes of the file at
//     PATH over the file named NAME in the program's working directory
//     first, as after the program read it and before it writes.
//
// NAME is the file's last path component.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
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

// The mapping under watch, and what to do at which fault.
struct swap_watch {
  char* base = nullptr;
  std::size_t size = 0;
  bool armed = false;
  char path[4096] = {};  // the file, opened by this library for the action, at its moment
  int fault_to_act_at = 0;
  int faults = 0;
  char action[16] = {};
  char* content = nullptr;
  std::size_t content_size = 0;
};
swap_watch watch;
struct sigaction program_segv_action {};  // the program's own, before the watch's

// The number that `text` starts with ("12:a.ogg" gives 12), 0 when none.
int number_at(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

// The signal of "sigN" in `action`, 0 when there is none.
int signal_in(const std::string& action) {
  const std::size_t at = action.find("sig");
  return at == std::string::npos ? 0 : number_at(action.c_str() + at + 3);
}

void act_on_file() {
  const std::string action = watch.action;
  // Another program that opens the file only now, after every look the
  // program takes at who else may write it.
  const int fd = open(watch.path, O_RDWR);
  if (fd < 0) _exit(89);
  if (action == "kill") {
    // As a user's kill would come (SI_USER); it is taken at once, in this
    // handler (a SIGSEGV right after it).
    kill(getpid(), SIGKILL);
    return;
  }
  if (action.starts_with("replace") || action.starts_with("truncate")) {
    if (ftruncate(fd, 0) != 0) _exit(90);
  }
  if (action.starts_with("replace") || action.starts_with("rewrite")) {
    if (pwrite(fd, watch.content, watch.content_size, 0) != static_cast<ssize_t>(watch.content_size)) _exit(91);
  }
  close(fd);
  if (const int signal = signal_in(action); signal != 0) kill(getpid(), signal);
}

// A SIGSEGV that another process sent is no write of the program's: it goes
// to the program's handler, or ends it as it would have.
void pass_on(int signal, siginfo_t* info, void* context) {
  if ((program_segv_action.sa_flags & SA_SIGINFO) != 0) {
    program_segv_action.sa_sigaction(signal, info, context);
  } else if (program_segv_action.sa_handler != SIG_IGN) {
    if (program_segv_action.sa_handler != SIG_DFL) {
      program_segv_action.sa_handler(signal);
      return;
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
  }
}

void on_write_fault(int signal, siginfo_t* info, void* context) {
  if (info->si_code <= 0) {
    pass_on(signal, info, context);
    return;
  }
  char* const address = static_cast<char*>(info->si_addr);
  if (watch.base == nullptr || address < watch.base || address >= watch.base + watch.size) {
    std::signal(signal, SIG_DFL);  // not the program's write: fault again, for real
    return;
  }
  if (++watch.faults == watch.fault_to_act_at) act_on_file();
  const auto memory_page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  char* const page = address - reinterpret_cast<std::uintptr_t>(address) % memory_page;
  if (mprotect(page, memory_page, PROT_READ | PROT_WRITE) != 0) _exit(92);
}

// Prepares the watch on a mapping of `fd` asked for with `prot` and `flags`;
// returns the protection to map it with.
int watch_mapping(int fd, int prot, int flags) {
  const char* setting = std::getenv("BRENDLUM_AT_SWAP");
  if (setting == nullptr || (prot & PROT_WRITE) == 0 || (flags & MAP_SHARED) == 0) return prot;
  const char* first = std::strchr(setting, ':');
  const char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
  const std::string path = path_of(fd);
  if (second == nullptr || !names(path, second + 1)) return prot;
  // The program maps the file anew after it has looked for other writers:
  // the faults go on counting in the new mapping.
  if (watch.armed) return std::strcmp(watch.path, path.c_str()) == 0 ? prot & ~PROT_WRITE : prot;
  watch.armed = true;
  watch.fault_to_act_at = number_at(setting);
  std::strncpy(watch.action, first + 1, std::min<std::size_t>(sizeof watch.action - 1, second - first - 1));
  std::strncpy(watch.path, path.c_str(), sizeof watch.path - 1);
  if (const char* content = std::getenv("BRENDLUM_SWAP_CONTENT")) {
    const int in = open(content, O_RDONLY);
    struct stat status {};
    if (in < 0 || fstat(in, &status) != 0) _exit(93);
    watch.content_size = static_cast<std::size_t>(status.st_size);
    watch.content = static_cast<char*>(std::malloc(watch.content_size + 1));
    if (read(in, watch.content, watch.content_size) != static_cast<ssize_t>(watch.content_size)) _exit(94);
    close(in);
  }
  struct sigaction action {};
  action.sa_sigaction = on_write_fault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, &program_segv_action);
  return prot & ~PROT_WRITE;
}

}  // namespace

// Whether a mapping of `size` bytes of `fd`, asked for with `prot` and
// `flags`, is refused as BRENDLUM_MAP_LIMIT says.
bool over_map_limit(int fd, std::size_t size, int prot, int flags) {
  const char* setting = std::getenv("BRENDLUM_MAP_LIMIT");
  const char* colon = setting != nullptr ? std::strchr(setting, ':') : nullptr;
  if (colon == nullptr || (prot & PROT_WRITE) == 0 || (flags & MAP_SHARED) == 0) return false;
  return size > std::strtoull(setting, nullptr, 10) && names(path_of(fd), colon + 1);
}

// The program is built with 64-bit file offsets, so its mmap is mmap64.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" void* mmap64(void* address, std::size_t size, int prot, int flags, int fd, off64_t offset) {
  static const auto real =
      reinterpret_cast<void* (*)(void*, std::size_t, int, int, int, off64_t)>(dlsym(RTLD_NEXT, "mmap64"));
  if (fd >= 0 && over_map_limit(fd, size, prot, flags)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  const int watched_prot = fd >= 0 ? watch_mapping(fd, prot, flags) : prot;
  void* const mapped = real(address, size, watched_prot, flags, fd, offset);
  if (watched_prot != prot && mapped != MAP_FAILED) {
    watch.base = static_cast<char*>(mapped);
    watch.size = size;
  }
  return mapped;
}

extern "C" int fclose(std::FILE* stream) {
  static const auto real = reinterpret_cast<int (*)(std::FILE*)>(dlsym(RTLD_NEXT, "fclose"));
  const bool fail = names(path_of(fileno(stream)), std::getenv("BRENDLUM_CLOSE_FAILS"));
  const int result = real(stream);
  if (!fail || result != 0) return result;
  errno = EDQUOT;
  return EOF;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" ssize_t pread64(int fd, void* buffer, std::size_t size, off64_t offset) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, void*, std::size_t, off64_t)>(dlsym(RTLD_NEXT, "pread64"));
  static bool sent = false;
  const char* const setting = std::getenv("BRENDLUM_SIGNAL_AT_READ");
  const char* const colon = setting != nullptr ? std::strchr(setting, ':') : nullptr;
  if (!sent && colon != nullptr && names(path_of(fd), colon + 1)) {
    sent = true;
    kill(getpid(), number_at(setting));
  }
  return real(fd, buffer, size, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" int fstat64(int fd, struct stat64* status) {
  static const auto real = reinterpret_cast<int (*)(int, struct stat64*)>(dlsym(RTLD_NEXT, "fstat64"));
  static struct {
    bool seen = false;
    timespec modified{};
    timespec changed{};
  } frozen;
  const int result = real(fd, status);
  const char* const frozen_name = std::getenv("BRENDLUM_FROZEN_TIMES");
  if (result != 0 || frozen_name == nullptr || !names(path_of(fd), frozen_name)) return result;
  if (!frozen.seen) {
    frozen.seen = true;
    frozen.modified = status->st_mtim;
    frozen.changed = status->st_ctim;
  }
  status->st_mtim = frozen.modified;
  status->st_ctim = frozen.changed;
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" ssize_t pwrite64(int fd, const void* bytes, std::size_t size, off64_t offset) {
  static const auto real =
      reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off64_t)>(dlsym(RTLD_NEXT, "pwrite64"));
  static int writes = 0;
  const char* const truncating = std::getenv("BRENDLUM_TRUNCATE_AT_WRITE");
  const char* const setting = truncating != nullptr ? truncating : std::getenv("BRENDLUM_READ_AT_WRITE");
  const char* colon = setting != nullptr ? std::strchr(setting, ':') : nullptr;
  const std::string target = colon != nullptr ? path_of(fd) : std::string();
  if (colon != nullptr && names(target, colon + 1) && ++writes == number_at(setting)) {
    const bool leased = fcntl(fd, F_GETLEASE) == F_WRLCK;
    truncator = fork();
    // The other process is another program: it holds none of this one's
    // descriptors of the file (the walk asks the kernel whether any other is
    // open for writing).
    if (truncator == 0) close(fd);
    if (truncator == 0 && truncating != nullptr) _exit(truncate(target.c_str(), 0) == 0 ? 0 : 1);
    if (truncator == 0) {
      const int reader = open(target.c_str(), O_RDONLY);
      char byte = 0;
      _exit(reader >= 0 && read(reader, &byte, 1) == 1 && close(reader) == 0 ? 0 : 1);
    }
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

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  static bool done = false;
  const char* const name = std::getenv("BRENDLUM_REWRITE_AT_SYNC");
  const char* const content = std::getenv("BRENDLUM_SWAP_CONTENT");
  if (!done && name != nullptr && content != nullptr) {
    done = true;
    const pid_t writer = fork();
    if (writer == 0) {
      // Another program: none of this one's descriptors.
      const int from = open(content, O_RDONLY);
      const int to = open(name, O_WRONLY);
      char bytes[65536];
      ssize_t got = 0;
      while (from >= 0 && to >= 0 && (got = read(from, bytes, sizeof bytes)) > 0)
        if (write(to, bytes, static_cast<std::size_t>(got)) != got) _exit(1);
      _exit(from >= 0 && to >= 0 && got == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(92);
  }
  return real(fd);
}
