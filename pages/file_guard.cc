// SPDX-License-Identifier: MIT
#include "file_guard.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "stream_io.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// The lease, as the SIGIO handler sees it. One walk at a time holds one.
volatile std::sig_atomic_t lease_fd = -1;
volatile std::sig_atomic_t asked_for = 0;  // another program wants the file
volatile std::sig_atomic_t writing = 0;    // a correction is under way: keep the lease until it is done

#if defined(__linux__)

void give_up_lease() {
  if (lease_fd < 0) return;
  const int saved = errno;
  fcntl(lease_fd, F_SETLEASE, F_UNLCK);
  errno = saved;
}

// Another program opens or truncates the file and waits for the lease. It is
// let go here, at once, even while the walk waits elsewhere (on a reader of
// its report, say), unless a correction is under way: then right after it.
void on_lease_break(int /*signal*/) {
  asked_for = 1;
  if (writing == 0) give_up_lease();
}

bool take_lease(int fd) {
  struct sigaction action {};
  action.sa_handler = on_lease_break;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGIO, &action, nullptr) != 0) return false;
  asked_for = 0;
  lease_fd = fd;
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return true;
  lease_fd = -1;
  return false;
}

#else

void give_up_lease() {}

#endif

}  // namespace

guard_kind take_file(std::FILE* file) {
#if defined(__linux__)
  const int fd = fileno(file);
  if (fd >= 0 && take_lease(fd)) return guard_kind::leased;
#elif defined(_WIN32)
  if (_fileno(file) >= 0) return guard_kind::held;
#else
  (void)file;
#endif
  return guard_kind::looked;
}

bool file_asked_for() { return asked_for != 0; }

void let_go_of_file() {
  give_up_lease();
  lease_fd = -1;
  asked_for = 0;
}

bool file_holds(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size,
                unsigned char* scratch, std::size_t scratch_size, bool* read_failed) {
  *read_failed = false;
  for (std::size_t done = 0; done < size;) {
    const std::size_t part = std::min(size - done, scratch_size);
    const std::size_t got = read_at(file, offset + static_cast<std::int64_t>(done), scratch, part, read_failed);
    if (got < part || std::memcmp(scratch, bytes + done, part) != 0) return false;
    done += part;
  }
  return true;
}

correction correct_at(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* right,
                      std::size_t size) {
  // The handler reads `writing` between any two of these steps; the fences
  // keep the compiler from moving them across each other.
  writing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  correction result = correction::not_allowed;
  if (asked_for == 0) {
    std::size_t touched = 0;
    result = correction::written;
    if (!write_at(file, offset, right, size, &touched)) {
      result = correction::failed;
      std::size_t ignored = 0;
      if (touched > 0) write_at(file, offset, old, touched, &ignored);
    }
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writing = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (asked_for != 0) give_up_lease();
  return result;
}
