// SPDX-License-Identifier: MIT
// Reading beside checking on Linux: one thread, which reads a block when the
// walk asks, and hands it over.
//
// Each side waits for the other by spinning a while before it sleeps: the
// walk checks a block of 256 KiB from the page cache in about the time the
// system takes to copy the next one, so the other side is nearly always due
// within microseconds, and waking a sleeping thread costs more than that.
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "read_ahead.h"
#include "stream_io.h"

namespace {

enum class step {
  idle,    // nothing asked, or the last read taken
  asked,   // a read waits for the thread
  read,    // the thread has read it
  ending,  // the program ends: the thread ends too
};

// What the thread reads next, and what came of it.
struct block_read {
  std::FILE* file = nullptr;
  std::int64_t offset = 0;
  unsigned char* buffer = nullptr;
  std::size_t size = 0;
  std::size_t got = 0;
  bool failed = false;
};

enum class thread_state { untried, running, unavailable };

void* read_blocks(void* /*unused*/);

// The thread and what it shares with the walk. Its destructor, at the
// program's end, ends the thread and waits for it, before the lock and
// the conditions go.
struct reading_thread {
  std::mutex lock;
  std::condition_variable to_reader;  // the thread sleeps here for a read asked
  std::condition_variable to_walk;    // the walk sleeps here for a read done
  std::atomic<step> now{step::idle};  // changed under `lock`, read without it while spinning
  block_read read;                    // written by whoever `now` hands it to
  pthread_t thread{};
  thread_state state = thread_state::untried;

  reading_thread() = default;
  reading_thread(const reading_thread&) = delete;
  reading_thread& operator=(const reading_thread&) = delete;
  ~reading_thread();
};
reading_thread reader;

// How long a side spins before it sleeps.
constexpr auto spin_time = std::chrono::microseconds(200);

void pause_a_moment() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

bool is_due(step now, bool for_reader) {
  return for_reader ? now == step::asked || now == step::ending : now == step::read;
}

// Waits until `now` says it is the thread's turn (`for_reader`) or the
// walk's.
void wait_for_turn(bool for_reader) {
  const auto until = std::chrono::steady_clock::now() + spin_time;
  for (int i = 1;; ++i) {
    if (is_due(reader.now.load(std::memory_order_acquire), for_reader)) return;
    pause_a_moment();
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  std::unique_lock<std::mutex> held(reader.lock);
  std::condition_variable& sleep_on = for_reader ? reader.to_reader : reader.to_walk;
  sleep_on.wait(held, [for_reader] { return is_due(reader.now.load(std::memory_order_relaxed), for_reader); });
}

// Hands the turn over: `next`, and the other side woken if it sleeps.
void hand_over(step next, std::condition_variable* wake) {
  {
    const std::lock_guard<std::mutex> held(reader.lock);
    reader.now.store(next, std::memory_order_release);
  }
  wake->notify_one();
}

void* read_blocks(void* /*unused*/) {
  for (;;) {
    wait_for_turn(true);
    if (reader.now.load(std::memory_order_acquire) == step::ending) return nullptr;
    block_read& r = reader.read;
    r.got = read_at(r.file, r.offset, r.buffer, r.size, &r.failed);
    hand_over(step::read, &reader.to_walk);
  }
}

reading_thread::~reading_thread() {
  if (state != thread_state::running) return;
  // A read still asked for (the program ends inside a walk) is let end
  // first: the thread hands it over before it looks for the end.
  if (now.load(std::memory_order_relaxed) == step::asked) wait_for_turn(false);
  hand_over(step::ending, &to_reader);
  pthread_join(thread, nullptr);
}

// More than one processor for the program to run on.
bool has_second_processor() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  return sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) > 1;
}

// Starts the thread with every signal blocked: it inherits the mask of the
// thread that starts it, which gets its own back at once.
bool start_thread() {
  if (!has_second_processor()) return false;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return false;
  pthread_attr_t attributes;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    // A small stack: the thread calls read_at and no more.
    pthread_attr_setstacksize(&attributes, std::size_t{256} * 1024);
    started = pthread_create(&reader.thread, &attributes, read_blocks, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (started) pthread_setname_np(reader.thread, reading_thread_name);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

}  // namespace

bool can_read_ahead(std::FILE* file) {
  const int fd = fileno(file);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (reader.state == thread_state::untried)
    reader.state = start_thread() ? thread_state::running : thread_state::unavailable;
  return reader.state == thread_state::running;
}

void read_ahead(std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t size) {
  reader.read = {.file = file, .offset = offset, .buffer = buffer, .size = size, .got = 0, .failed = false};
  hand_over(step::asked, &reader.to_reader);
}

std::size_t take_read_ahead(bool* failed) {
  wait_for_turn(false);
  reader.now.store(step::idle, std::memory_order_relaxed);
  *failed = reader.read.failed;
  return reader.read.got;
}
