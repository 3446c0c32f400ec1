// SPDX-License-Identifier: MIT
// Reading beside checking: the way the blocks' pace picks, a look past a
// tag, and the thread that reads.

#include "read_ahead.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "block_reader.h"
#include "check_pages.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "read_pace.h"

namespace {

// The pace over `blocks` blocks, each taking what `cost` says for its way
// and its place: which blocks were read ahead. As in the walk, the block
// taken at each read is read the way the pace said at the read before; the
// first is read alone.
template <typename cost_of>
std::vector<bool> paced(std::size_t blocks, cost_of cost) {
  read_pace pace;
  std::vector<bool> ahead(blocks);
  bool next = false;
  for (std::size_t i = 0; i < blocks; ++i) {
    ahead[i] = next;
    next = read_ahead_next(&pace, ahead[i], cost(ahead[i], i), 256 * 1024);
  }
  return ahead;
}

double share_ahead(const std::vector<bool>& ahead, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  for (std::size_t i = from; i < to; ++i) count += ahead[i] ? 1 : 0;
  return static_cast<double>(count) / static_cast<double>(to - from);
}

// Nanoseconds a block, ahead and alone.
struct block_costs {
  std::uint64_t ahead;
  std::uint64_t alone;
};

TEST(read_pace, reads_the_faster_way_and_follows_a_change) {
  constexpr std::size_t blocks = 16384;
  constexpr std::size_t half = blocks / 2;
  const block_costs beside_fast{22'000, 40'000};   // the two threads share a cache
  const block_costs beside_slow{100'000, 40'000};  // every block crosses between caches
  const block_costs a_fifth_faster{46'000, 58'000};
  const block_costs a_fifth_slower{58'000, 46'000};
  const block_costs an_eighth_slower{52'000, 46'000};
  const block_costs a_twentieth_faster{44'000, 46'000};
  const block_costs beside_stalled{370'000, 46'000};  // the other processor mostly given to others
  const block_costs beside_taken{1'000'000, 46'000};  // all but taken
  const struct {
    const char* name;
    block_costs first_half;
    block_costs second_half;
    std::uint64_t waking;    // what the first block read ahead after blocks read alone costs more
    std::uint64_t settling;  // what each of the first two blocks after a change of way costs more
    // Each block takes up to this many percent more or less, and one in ten
    // three times as long.
    std::uint64_t jitter;
    double least_ahead_first, most_ahead_first;
    double least_ahead_second, most_ahead_second;
  } cases[] = {
      {"ahead faster throughout", beside_fast, beside_fast, 0, 0, 0, 0.95, 1, 0.95, 1},
      {"alone faster throughout", beside_slow, beside_slow, 0, 0, 0, 0, 0.02, 0, 0.02},
      {"the thread slow to wake", beside_fast, beside_fast, 2'000'000, 0, 0, 0.9, 1, 0.9, 1},
      {"ahead becomes faster", beside_slow, beside_fast, 400'000, 0, 0, 0, 0.02, 0.85, 1},
      {"ahead becomes slower", beside_fast, beside_slow, 0, 0, 0, 0.95, 1, 0, 0.05},
      {"ahead a fifth faster, blocks varying", a_fifth_faster, a_fifth_faster, 0, 0, 30, 0.93, 1, 0.93, 1},
      {"alone a fifth faster, blocks varying", a_fifth_slower, a_fifth_slower, 0, 0, 30, 0, 0.02, 0, 0.02},
      {"ahead becomes an eighth slower, blocks slow after a change", beside_fast, an_eighth_slower, 0, 60'000, 20, 0.95,
       1, 0, 0.1},
      {"ahead becomes a twentieth faster, blocks varying", beside_fast, a_twentieth_faster, 0, 0, 20, 0.95, 1, 0, 0.1},
      // Each trial given up after the two blocks that settle it.
      {"ahead eight times slower throughout", beside_stalled, beside_stalled, 0, 0, 0, 0, 0.0025, 0, 0.0025},
      // Trials that cost a millisecond each wait for the walk: a sixty-fourth
      // of it, not their schedule alone.
      {"ahead twenty times slower throughout", beside_taken, beside_taken, 0, 0, 0, 0, 0.0013, 0, 0.0013},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool before = false;
    std::size_t in_a_row = 0;
    std::mt19937 rng(5);
    const std::vector<bool> ahead = paced(blocks, [&](bool is_ahead, std::size_t i) {
      const block_costs& costs = i < half ? c.first_half : c.second_half;
      const bool woken = is_ahead && !before;
      in_a_row = is_ahead == before ? in_a_row + 1 : 1;
      before = is_ahead;
      std::uint64_t cost = is_ahead ? costs.ahead : costs.alone;
      if (c.jitter != 0) {
        const std::uint64_t percent = 100 - c.jitter + rng() % (2 * c.jitter + 1);
        cost = cost * percent / 100 * (rng() % 10 == 0 ? 3 : 1);
      }
      return cost + (woken ? c.waking : 0) + (in_a_row <= 2 ? c.settling : 0);
    });
    EXPECT_GE(share_ahead(ahead, 0, half), c.least_ahead_first);
    EXPECT_LE(share_ahead(ahead, 0, half), c.most_ahead_first);
    // The second half from the point where the change must have been seen:
    // the longest time between two trials, and a trial.
    const std::size_t settled = half + std::size_t{most_rounds_between + 2} * blocks_a_round;
    EXPECT_GE(share_ahead(ahead, settled, blocks), c.least_ahead_second);
    EXPECT_LE(share_ahead(ahead, settled, blocks), c.most_ahead_second);
  }
}

// A look that passes over an ID3 tag longer than a block, or goes back to
// the first byte when no page follows the tag, leaves the block being read
// ahead and reads on from there: it says what it says reading alone.
TEST(block_reader, a_look_reading_ahead_past_a_tag_says_what_it_says_alone) {
  std::string pages;
  for (int i = 0; i < 8; ++i)
    pages += spoil_checksum(make_page(std::vector<int>(255, 255), 1, static_cast<std::uint32_t>(i)), i % 3);
  // "ID3", version 4, no flags, a size of 300,000 bytes in four of seven bits.
  constexpr std::size_t tag_size = 300'000;
  std::string tag = std::string("ID3\x04\x00\x00", 6);
  for (const int shift : {21, 14, 7, 0}) tag += static_cast<char>(tag_size >> shift & 0x7F);
  tag += std::string(tag_size, 'x');
  const struct {
    const char* name;
    std::string file;
    const char* said;  // part of what the look says
  } cases[] = {
      {"pages", pages, " falsch, richtig waere "},
      {"a tag before pages", tag + pages, "ID3-Tag (300010 Bytes)"},
      {"a tag before no page", tag + std::string(400'000, 'y') + pages, "kann Header nicht identifizieren!"},
  };
  const std::string dir = make_temp_dir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/a.ogg", c.file);
    choose_read_ahead(read_ahead_choice::never);
    const std::string alone = look_at_file(dir + "/a.ogg");
    choose_read_ahead(read_ahead_choice::always);
    EXPECT_EQ(look_at_file(dir + "/a.ogg"), alone);
    choose_read_ahead(read_ahead_choice::by_pace);
    EXPECT_NE(alone.find(c.said), std::string::npos) << alone;
  }
}

// Whether thread `task` of this process blocks `signal`.
bool task_blocks(const std::string& task, int signal) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  }
  return false;
}

// The thread that reads ahead takes no signal: each goes to the walk's
// thread, whose handlers write the list and end the program
// (check_stop_posix.cc).
TEST(read_ahead, the_reading_thread_blocks_every_signal) {
  const std::string path = make_temp_dir() + "/a.ogg";
  std::string file;
  for (int i = 0; i < 12; ++i) file += make_page(std::vector<int>(255, 255), 1, static_cast<std::uint32_t>(i));
  write_file(path, file + last_of_stream(make_page({1}, 1, 12)));
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(std::fopen(path.c_str(), "rb"), std::fclose);
  ASSERT_TRUE(opened);
  if (!can_read_ahead(opened.get())) GTEST_SKIP() << "one processor: the walk reads alone";
  choose_read_ahead(read_ahead_choice::always);
  EXPECT_EQ(look_at_file(path), "");
  choose_read_ahead(read_ahead_choice::by_pace);
  std::vector<std::string> reading;
  const std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
  ASSERT_TRUE(tasks);
  for (const dirent* entry; (entry = readdir(tasks.get())) != nullptr;) {
    const std::string task = entry->d_name;
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + task + "/comm"), name);
    if (name == reading_thread_name) reading.push_back(task);
  }
  ASSERT_EQ(reading.size(), 1u) << "one thread reads ahead";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGRTMIN}) {
    // qemu-user keeps SIGSEGV for itself and moves the real-time signals:
    // the mask the kernel shows for them is qemu's, not the program's.
    if (runs_emulated() && (signal == SIGSEGV || signal == SIGRTMIN)) continue;
    EXPECT_TRUE(task_blocks(reading[0], signal)) << "signal " << signal;
  }
}

}  // namespace
