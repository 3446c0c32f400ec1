// SPDX-License-Identifier: MIT
#include "terminal_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

terminal_run run_on_terminal(launch how, int hold_ms, const at_quiet_moment& at_quiet) {
  terminal_run ran;
  how.terminal = true;
  running child = start(how);
  if (child.pid < 0) {
    ADD_FAILURE() << "no terminal, or the program did not start";
    return ran;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));

  int* const descriptors[3] = {&child.terminal, &child.out, &child.err};
  std::string* const into[3] = {&ran.terminal, &ran.out, &ran.err};
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd polled[3];
    for (int i = 0; i < 3; ++i) polled[i] = {*descriptors[i], POLLIN, 0};  // poll passes over a negative one
    bool got = false;
    if (poll(polled, 3, 200) > 0) {
      for (int i = 0; i < 3; ++i) {
        if (polled[i].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = read(*descriptors[i], chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
          // At its end: a terminal's master side reads EIO once the last
          // process on it has gone.
          int& fd = *descriptors[i];
          close(fd);
          fd = -1;
          continue;
        }
        into[i]->append(chunk, static_cast<std::size_t>(n));
        got = true;
      }
    }
    if (got) continue;
    ended = has_ended(child);
    if (!ended && at_quiet) at_quiet(child, ran);
  }
  if (!ended) {
    ADD_FAILURE() << "still running after a minute; the terminal got: " << ran.terminal;
    kill(child.pid, SIGKILL);
  }
  // Wine's own processes may keep the terminal open: it is read no further.
  for (int* fd : descriptors) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  const int status = finish(child).status;
  if (ended) ran.status = status;
  return ran;
}
