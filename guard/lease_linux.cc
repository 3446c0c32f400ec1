// SPDX-License-Identifier: MIT
// What Linux offers the guard: the write lease (fcntl F_SETLEASE), and what
// the file system is.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "guard_platform.h"
#include "held_signals.h"

namespace {

// The lease, as the signal handlers see it. One walk at a time holds one.
volatile std::sig_atomic_t lease_fd = -1;
volatile std::sig_atomic_t lease_broken = 0;  // another program asked for the file, or the walk stopped
volatile std::sig_atomic_t lease_let_go = 0;  // and the lease is no longer held: others may have written since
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
// reader of its report, say), unless a write is storing its bytes: then
// right after them (replace_in_order).
void on_lease_signal(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
  if (lease_fd < 0 || lease_broken != 0) return;
  const int saved = errno;
  const bool breaking = fcntl(lease_fd, F_GETLEASE) != F_WRLCK;
  errno = saved;
  if (!breaking) return;
  lease_broken = 1;
  if (!stores_under_way()) {
    give_up_lease();
    lease_let_go = 1;
  }
}

int lease_signal() { return SIGRTMIN; }

// The break signals' handler, once for the program. Until then the program
// ignores both (surroundings.h).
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

}  // namespace

bool opening_holds_file() { return false; }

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

bool take_lease(int fd, bool* refused_for_holder) {
  *refused_for_holder = false;
  // The signal belongs to the open file, so it is set once for each walk.
  if (!install_lease_handlers()) return false;
  if (signal_set_for != fd) {
    if (fcntl(fd, F_SETSIG, lease_signal()) != 0) return false;
    signal_set_for = fd;
  }
  lease_broken = 0;
  lease_let_go = 0;
  lease_fd = fd;
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return true;
  *refused_for_holder = errno == EAGAIN;
  lease_fd = -1;
  return false;
}

bool lease_lost() { return lease_broken != 0; }

bool lease_allows_write() { return lease_broken == 0; }

bool lease_still_held() { return lease_fd >= 0 && lease_let_go == 0; }

void end_lease() {
  give_up_lease();
  lease_fd = -1;
  lease_broken = 0;
  lease_let_go = 0;
}

void forget_lease_file() { signal_set_for = -1; }

// Ctrl-Z and its kin: a stopped walk must not hold up others' opens.
void let_go_before_stop() {
  if (lease_fd < 0) return;
  lease_broken = 1;
  give_up_lease();
  lease_let_go = 1;
}

namespace {

// The file open on `fd` opened once more, through the descriptor's own link
// in /proc, so that it is the same file whatever its name became since.
int reopen(int fd, int flags) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return open(path, flags | O_CLOEXEC | O_NONBLOCK);
}

// `fd` given the open file `from` in place of its own, in one step.
bool replace_descriptor(int fd, int from) {
  while (dup2(from, fd) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether the program's own standard output or error is open for writing on
// the file open on `fd` (`1<>song.ogg`): the program writes nothing there,
// but the kernel counts it as a writer.
bool own_output_on(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return false;
  for (const int output : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status {};
    const int flags = fcntl(output, F_GETFL);
    if (flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(output, &status) == 0 && status.st_dev == file.st_dev &&
        status.st_ino == file.st_ino)
      return true;
  }
  return false;
}

// The question for one walk's file. A writer must open the file before it
// can write or map it, so once a question has found none, an inotify watch
// on the file's opens tells whether to ask again: each run of writes costs
// one read of the watch, not the question.
struct writer_question {
  bool begun = false;
  bool cannot_ask = false;  // the program's own output is on the file
  int opens = -1;           // the inotify watch, or -1 without one
  bool none_since = false;  // the last question found no writer, and nobody opened the file since
};
writer_question question;

constexpr int many_opens = 1 << 30;

// How many opens of the file the watch has seen since it was last read;
// many_opens when it cannot tell (no watch, its queue overflowed).
int opens_seen() {
  if (question.opens < 0) return many_opens;
  int seen = 0;
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t got = read(question.opens, events, sizeof events);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return seen;
    if (got <= 0) return many_opens;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, events + at, sizeof event);
      if ((event.mask & IN_Q_OVERFLOW) != 0) return many_opens;
      if ((event.mask & IN_OPEN) != 0) ++seen;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

void watch_opens(int fd) {
  question.opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (question.opens < 0) return;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (inotify_add_watch(question.opens, path, IN_OPEN) < 0) {
    close(question.opens);
    question.opens = -1;
  }
}

// The question itself (other_writer()); `own_opens` counts the opens of the
// file it makes.
writer_check ask_for_writer(int fd, int* own_opens) {
  const int reader = reopen(fd, O_RDONLY);
  if (reader < 0) return errno == EWOULDBLOCK ? writer_check::writer : writer_check::unknown;
  ++*own_opens;
  if (!replace_descriptor(fd, reader)) {
    close(reader);
    return writer_check::unknown;
  }
  forget_lease_file();  // the break signal was set for the open file let go
  writer_check found = writer_check::none;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
  } else {
    found = errno == EAGAIN ? writer_check::writer : writer_check::unknown;
  }
  const int writable = reopen(fd, O_RDWR);
  if (writable < 0) {
    // Another program's lease (EWOULDBLOCK), or the right to write gone:
    // the descriptor stays read-only and nothing more is written through it.
    close(reader);
    return errno == EWOULDBLOCK ? writer_check::writer : writer_check::lost;
  }
  ++*own_opens;
  const int flags = fcntl(writable, F_GETFL);
  const bool back =
      flags != -1 && fcntl(writable, F_SETFL, flags & ~O_NONBLOCK) == 0 && replace_descriptor(fd, writable);
  close(writable);
  close(reader);
  return back ? found : writer_check::lost;
}

}  // namespace

// The kernel grants a read lease only while no descriptor of the file is
// open for writing anywhere, and a writable shared mapping keeps its
// descriptor's open file alive after the descriptor is closed. The walk's
// own descriptor is open for writing, so for the question it is made a
// read-only one for a moment, then a read-write one again.
writer_check other_writer(int fd) {
  if (!question.begun) {
    question.begun = true;
    question.cannot_ask = own_output_on(fd);
    if (!question.cannot_ask) watch_opens(fd);
  }
  if (question.cannot_ask) return writer_check::unknown;
  opens_seen();  // those before the question need no second look
  int own_opens = 0;
  const writer_check found = ask_for_writer(fd, &own_opens);
  // An open by another program while the question was asked may have come
  // after the kernel's answer: the next run of writes asks again.
  question.none_since = found == writer_check::none && opens_seen() <= own_opens;
  // What the system cannot tell once it will not tell later.
  question.cannot_ask = found == writer_check::unknown;
  return found;
}

bool writer_question_due() {
  if (!question.begun) return true;
  if (question.cannot_ask) return false;
  if (question.none_since && opens_seen() == 0) return false;
  question.none_since = false;
  return true;
}

void forget_writer_question() {
  if (question.opens >= 0) close(question.opens);
  question = {};
}
