// SPDX-License-Identifier: MIT
#include "file_guard.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "fault_catch.h"
#include "file_map.h"
#include "held_signals.h"
#include "page_view.h"
#include "stream_io.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#endif

namespace {

#if defined(__linux__)

// The lease, as the signal handlers see it. One walk at a time holds one.
volatile std::sig_atomic_t lease_fd = -1;
volatile std::sig_atomic_t lease_broken = 0;  // another program asked for the file, or the walk stopped
int signal_set_for = -1;                      // the descriptor given the break signal (F_SETSIG)

void give_up_lease() {
  if (lease_fd < 0) return;
  const int saved = errno;
  fcntl(lease_fd, F_SETLEASE, F_UNLCK);
  errno = saved;
}

// The kernel signals a lease break with the signal set by F_SETSIG, or with
// SIGIO when it cannot queue that one. Either may also come from elsewhere
// (kill, sigqueue, another descriptor in O_ASYNC mode): only the kernel's
// answer to F_GETLEASE, the type the lease is being broken to, tells. The
// lease is let go here, at once, even while the walk waits elsewhere (on a
// reader of its report, say), unless a correction is storing its bytes: then
// right after them (correct_page).
void on_lease_signal(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
  if (lease_fd < 0 || lease_broken != 0) return;
  const int saved = errno;
  const bool breaking = fcntl(lease_fd, F_GETLEASE) != F_WRLCK;
  errno = saved;
  if (!breaking) return;
  lease_broken = 1;
  if (!stores_under_way()) give_up_lease();
}

// Ctrl-Z and its kin (held_signals.h): a stopped walk must not hold up
// others' opens.
void let_go_before_stop() {
  if (lease_fd < 0) return;
  lease_broken = 1;
  give_up_lease();
}

int lease_signal() { return SIGRTMIN; }

// The break signals' handler, once for the program.
bool install_lease_handlers() {
  static bool installed = false;
  if (installed) return true;
  struct sigaction action {};
  action.sa_sigaction = on_lease_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  if (sigaction(lease_signal(), &action, nullptr) != 0 || sigaction(SIGIO, &action, nullptr) != 0) return false;
  // A signal mask is inherited through exec: a blocked break signal would
  // leave the walk deaf to it.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, lease_signal());
  sigaddset(&unblock, SIGIO);
  installed = sigprocmask(SIG_UNBLOCK, &unblock, nullptr) == 0;
  return installed;
}

// Lets go of the lease.
void end_lease() {
  give_up_lease();
  lease_fd = -1;
  lease_broken = 0;
}

// *refused_for_holder tells a refusal because another program has the file
// open, which may change.
bool take_lease(int fd, bool* refused_for_holder) {
  *refused_for_holder = false;
  // The signal belongs to the open file, so it is set once for each walk.
  if (!install_lease_handlers()) return false;
  if (signal_set_for != fd) {
    if (fcntl(fd, F_SETSIG, lease_signal()) != 0) return false;
    signal_set_for = fd;
  }
  lease_broken = 0;
  lease_fd = fd;
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return true;
  *refused_for_holder = errno == EAGAIN;
  lease_fd = -1;
  return false;
}

// File systems whose files can be changed where this kernel does not see it:
// on another machine, or underneath a FUSE file system.
bool on_remote_file_system(int fd) {
  constexpr unsigned long remote_types[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE (sshfs, rclone, ...)
      0x00C36400,  // Ceph
      0x01021997,  // 9P
      0x5346414F,  // OpenAFS
      0x6B414653,  // kAFS
      0x73757245,  // Coda
      0x564C,      // NCP
      0x0BD00BD0,  // Lustre
      0x01161970,  // GFS2
      0x7461636F,  // OCFS2
  };
  struct statfs status {};
  if (fstatfs(fd, &status) != 0) return false;
  const auto type = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFUL;
  return std::find(std::begin(remote_types), std::end(remote_types), type) != std::end(remote_types);
}

#endif

int descriptor(std::FILE* file) {
#if defined(_WIN32)
  return _fileno(file);
#else
  return fileno(file);
#endif
}

#if defined(__linux__)
guard_check compare(std::FILE* file, const unwalked_bytes& unwalked) {
  bool read_failed = false;
  if (file_holds(file, unwalked.offset, unwalked.bytes, unwalked.size, unwalked.scratch, unwalked.scratch_size,
                 &read_failed))
    return guard_check::same;
  return read_failed ? guard_check::unreadable : guard_check::changed;
}
#endif

// Takes the lease, or falls back to corrections through a mapping.
guard_check lease_or_map(file_guard* guard, const unwalked_bytes& unwalked) {
#if defined(__linux__)
  const int fd = descriptor(guard->file);
  bool refused_for_holder = false;
  if (fd >= 0 && take_lease(fd, &refused_for_holder)) {
    guard->kind = guard_kind::leased;
    guard->retake = false;
    // Everything still to be walked in the buffer was read before the file
    // was taken.
    return compare(guard->file, unwalked);
  }
  guard->retake = refused_for_holder;
#else
  (void)unwalked;
#endif
  if (guard->kind == guard_kind::none) guard->kind = guard_kind::mapped;
  return guard_check::same;
}

// A lease that another program asked for is gone: corrections go through the
// mapping from here on, and the lease is asked for again later.
void lose_lease(file_guard* guard) {
#if defined(__linux__)
  end_lease();
#endif
  guard->kind = guard_kind::mapped;
  guard->retake = true;
}

bool lease_lost() {
#if defined(__linux__)
  return lease_broken != 0;
#else
  return false;
#endif
}

// A plain write that another program cannot have come before: under a lease,
// or on a file nobody else may write. When the system takes only part of it,
// the old bytes go back over that part (as far as the system lets them), so
// that the bytes are either all new or all old.
correction write_over(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* right) {
  std::size_t touched = 0;
  if (write_at(file, offset, right, 4, &touched)) return correction::written;
  std::size_t ignored = 0;
  if (touched > 0) write_at(file, offset, old, touched, &ignored);
  return correction::failed;
}

// Writes under the lease, unless it is being broken. False when it is.
bool write_leased(std::FILE* file, std::int64_t offset, const unsigned char* old, const unsigned char* right,
                  correction* result) {
  begin_stores();
#if defined(__linux__)
  const bool allowed = lease_broken == 0;
#else
  const bool allowed = true;
#endif
  if (allowed) *result = write_over(file, offset, old, right);
  end_stores();
  return allowed;
}

}  // namespace

guard_check take_file(file_guard* guard, const unwalked_bytes& unwalked) {
  if (descriptor(guard->file) < 0) {
    // A stream without a file behind it (in memory): no other program can
    // reach it.
    guard->kind = guard_kind::held;
    return guard_check::same;
  }
#if defined(__linux__)
  guard->remote = on_remote_file_system(descriptor(guard->file));
  hold_signals_during_stores(let_go_before_stop);
  watch_for_faults();
#else
  hold_signals_during_stores(nullptr);
#endif
#if defined(_WIN32)
  (void)unwalked;
  guard->kind = guard_kind::held;
  return guard_check::same;
#else
  return lease_or_map(guard, unwalked);
#endif
}

guard_check keep_file(file_guard* guard, const unwalked_bytes& unwalked) {
  if (guard->kind == guard_kind::leased && lease_lost()) lose_lease(guard);
  if (guard->retake && guard->kind != guard_kind::leased) return lease_or_map(guard, unwalked);
  return guard_check::same;
}

void let_go_of_file(file_guard* guard) {
#if defined(__linux__)
  end_lease();
  signal_set_for = -1;
#endif
  unmap_file();
  guard->kind = guard_kind::none;
  guard->retake = false;
}

correction correct_page(file_guard* guard, std::int64_t offset, const unsigned char* page, std::size_t page_size,
                        const unsigned char* right, unsigned char* scratch) {
  const std::int64_t crc_at = offset + page_crc_offset;
  const unsigned char* const old = page + page_crc_offset;
  correction result = correction::failed;
  if (guard->kind == guard_kind::leased) {
    if (write_leased(guard->file, crc_at, old, right, &result)) {
      if (lease_lost()) lose_lease(guard);  // asked for during the write: let go now
      return result;
    }
    lose_lease(guard);
  }
  if (guard->kind == guard_kind::held) {
    begin_stores();
    result = write_over(guard->file, crc_at, old, right);
    end_stores();
    return result;
  }
  switch (correct_mapped(descriptor(guard->file), offset, page, page_size, right)) {
    case mapped_result::written:
      return correction::written;
    case mapped_result::changed:
      return correction::changed;
    case mapped_result::unreadable: {
      // A page in a hole faults for want of space to put it in memory
      // (tmpfs), though the file can be read: then the write fails too.
      bool read_failed = false;
      if (file_holds(guard->file, offset, page, page_size, scratch, page_max_size, &read_failed))
        return correction::failed;
      return read_failed ? correction::unreadable : correction::changed;
    }
    case mapped_result::failed:
    case mapped_result::unmappable:
      // Without a lease and without a mapping nothing keeps another
      // program's truncate from coming between a look at the page and a
      // write, which would then make the file longer: nothing is written.
      break;
  }
  return correction::failed;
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
