// SPDX-License-Identifier: MIT
// The walk's reads and writes when the system fails them, on the ways the
// walk reaches a file:
//   - through its descriptor (pread and pwrite): this test program puts its
//     own pread64 and pwrite64 in front of the C library's, which fail,
//     come short or are interrupted where a test says, on the one descriptor
//     under test;
//   - through a stream without a descriptor (reads, seeks and writes that fail
//     where a test says), whose buffered write only fails when it is flushed;
//     the plain reference walk goes that way too, as the fuzz target compares
//     the two.
// A read that fails ends the walk, and nothing at or after it is written; a
// correction that cannot be written is reported, and the walk goes on.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "block_reader.h"
#include "check_pages.h"
#include "expected_lines.h"
#include "files.h"
#include "memory_stream.h"
#include "ogg_pages.h"
#include "reference_walk.h"

namespace {

struct fd_faults {
  int fd = -1;                      // the descriptor under test; all others are left alone
  std::int64_t reads_fail_at = -1;  // reads bring the bytes before this offset, then fail
  int reads_interrupted = 0;        // this many reads fail with EINTR first
  std::size_t read_chunk = 0;       // when not 0, the most bytes one read brings
  int writes_interrupted = 0;       // this many writes fail with EINTR first
  std::size_t write_chunk = 0;      // when not 0, the most bytes one write takes
  int writes_before_failing = -1;   // when not -1, writes fail after this many
  bool writes_do_nothing = false;   // writes return 0
};
fd_faults faults;

using pread_function = ssize_t (*)(int, void*, std::size_t, off64_t);
using pwrite_function = ssize_t (*)(int, const void*, std::size_t, off64_t);

// While `left` is not 0: counts one interruption off and sets errno to EINTR.
bool interrupted(int& left) {
  if (left <= 0) return false;
  --left;
  errno = EINTR;
  return true;
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" ssize_t pread64(int fd, void* buffer, std::size_t size, off64_t offset) {
  static const auto real = reinterpret_cast<pread_function>(dlsym(RTLD_NEXT, "pread64"));
  if (fd != faults.fd) return real(fd, buffer, size, offset);
  if (interrupted(faults.reads_interrupted)) return -1;
  if (faults.read_chunk != 0 && size > faults.read_chunk) size = faults.read_chunk;
  if (faults.reads_fail_at >= 0) {
    // Like a disk with a bad block: the bytes before it, then an error.
    if (offset >= faults.reads_fail_at) {
      errno = EIO;
      return -1;
    }
    size = static_cast<std::size_t>(std::min<off64_t>(static_cast<off64_t>(size), faults.reads_fail_at - offset));
  }
  return real(fd, buffer, size, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" ssize_t pwrite64(int fd, const void* bytes, std::size_t size, off64_t offset) {
  static const auto real = reinterpret_cast<pwrite_function>(dlsym(RTLD_NEXT, "pwrite64"));
  if (fd != faults.fd) return real(fd, bytes, size, offset);
  if (interrupted(faults.writes_interrupted)) return -1;
  if (faults.writes_do_nothing) return 0;
  if (faults.writes_before_failing == 0) {
    errno = EIO;
    return -1;
  }
  if (faults.writes_before_failing > 0) --faults.writes_before_failing;
  if (faults.write_chunk != 0 && size > faults.write_chunk) size = faults.write_chunk;
  return real(fd, bytes, size, offset);
}

namespace {

// What `walk` (check_pages unless told) prints for `content` in a real file,
// with `set` as the faults on its descriptor; *after gets the file's bytes
// afterwards.
std::string walk_with_faults(const std::string& content, const fd_faults& set, std::string* after,
                             bool (*walk)(std::FILE*, std::FILE*) = check_pages) {
  const std::string path = make_temp_dir() + "/a.ogg";
  write_file(path, content);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb+"), std::fclose);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  faults = set;
  faults.fd = fileno(file.get());
  std::string out = walk_stream(file.get(), walk);
  faults = fd_faults{};
  *after = read_file(path);
  return out;
}

// The walks under test, each on its way to the file.
enum class access { descriptor, stream, reference_on_stream };
const std::vector<access> every_access = {access::descriptor, access::stream, access::reference_on_stream};

const char* name_of(access way) {
  return way == access::descriptor ? "through its descriptor"
         : way == access::stream   ? "through a stream without one"
                                   : "the reference walk, through a stream";
}

// The faults of a stream without a descriptor (see memory_file).
struct stream_faults {
  std::size_t reads_fail_at = std::string::npos;
  int writes_to_fail = 0;
  std::size_t seeks_fail_at = std::string::npos;
};

// What the walk prints for `content` reached `way`, with the faults of
// `on_descriptor` or `on_stream`; *after gets the file's bytes afterwards.
std::string walk_with(access way, const std::string& content, const fd_faults& on_descriptor,
                      const stream_faults& on_stream, std::string* after) {
  if (way == access::descriptor) return walk_with_faults(content, on_descriptor, after);
  memory_file file{.bytes = content,
                   .reads_fail_at = on_stream.reads_fail_at,
                   .writes_to_fail = on_stream.writes_to_fail,
                   .seeks_fail_at = on_stream.seeks_fail_at};
  std::FILE* stream = open_memory_file(file);
  // Unbuffered, so that every seek and write reaches the file when it is made.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  std::string out = walk_stream(stream, way == access::stream ? check_pages : reference_walk);
  std::fclose(stream);
  *after = file.bytes;
  return out;
}

struct io_faults : testing::Test {
  std::string a = make_page({200, 30}, 1, 0, 1);
  std::string b = make_page({255, 255, 255, 9}, 1, 1, 2);
  std::string a_bad = spoil_checksum(a, 3);
  std::string b_bad = spoil_checksum(b);
  // Five largest pages, the fifth across the 256 KiB the walk reads at a time.
  std::string big = make_page(std::vector<int>(255, 255), 2, 0, 3);
  std::string big_bad = spoil_checksum(big, 2);
  std::string large = big + big_bad + big + big + big_bad;
};

TEST_F(io_faults, failed_reads_end_the_walk_and_nothing_after_them_is_written) {
  const std::size_t block = std::size_t{256} * 1024;
  ASSERT_LT(4 * big.size(), block);
  ASSERT_GT(5 * big.size(), block);
  const std::string big_walk = ok(1, big) + corrected(2, big_bad, big) + ok(3, big) + ok(4, big);
  const std::string big_after = big + big + big + big + big_bad;
  const struct {
    const char* name;
    std::string file;
    std::int64_t fail_at;
    std::string expected;
    std::string after;
  } cases[] = {
      {"at the first byte", a + b_bad, 0, read_error, a + b_bad},
      {"within the first five bytes", a + b_bad, 3, read_error, a + b_bad},
      {"in the first header", a + b_bad, 10, page_line(1, read_error), a + b_bad},
      {"between pages", a_bad + b_bad, static_cast<std::int64_t>(a.size()), corrected(1, a_bad, a) + read_error,
       a + b_bad},
      {"in a segment table", a_bad + b_bad, static_cast<std::int64_t>(a.size() + 28),
       corrected(1, a_bad, a) + page_line(2, read_error), a + b_bad},
      {"in the last byte of a body", a_bad + b_bad, static_cast<std::int64_t>(a.size() + b.size() - 1),
       corrected(1, a_bad, a) + page_line(2, read_error), a + b_bad},
      {"in the second block", large, static_cast<std::int64_t>(block + 100), big_walk + page_line(5, read_error),
       big_after},
      {"at the second block", large, static_cast<std::int64_t>(block), big_walk + page_line(5, read_error), big_after},
  };
  for (const auto& c : cases) {
    for (const access way : every_access) {
      SCOPED_TRACE(std::string(c.name) + ", " + name_of(way));
      std::string after;
      EXPECT_EQ(walk_with(way, c.file, {.reads_fail_at = c.fail_at},
                          {.reads_fail_at = static_cast<std::size_t>(c.fail_at)}, &after),
                c.expected);
      EXPECT_TRUE(after == c.after) << "the file holds other bytes";
    }
  }
}

// Reads that bring fewer bytes than asked for, or are interrupted by a
// signal, are no end of the file: the walk is the same as without them.
TEST_F(io_faults, short_and_interrupted_reads_change_nothing) {
  const std::string small = a_bad + b + a + b_bad + "OggS";
  const struct {
    const char* name;
    std::size_t chunk;
    int interrupted;
  } cases[] = {{"one byte at a time", 1, 0}, {"a few bytes at a time", 4093, 0}, {"interrupted", 0, 3}};
  for (const std::string* file : {&small, static_cast<const std::string*>(&large)}) {
    std::string plain_after;
    const std::string plain = walk_with_faults(*file, fd_faults{}, &plain_after);
    for (const auto& c : cases) {
      fd_faults set;
      set.read_chunk = c.chunk;
      set.reads_interrupted = c.interrupted;
      std::string after;
      EXPECT_EQ(walk_with_faults(*file, set, &after), plain) << c.name;
      EXPECT_TRUE(after == plain_after) << c.name;
    }
  }
}

bool look(std::FILE* file, std::FILE* out) { return walk_pages(file, out, walk_mode::look).wrote; }

// A look reads the blocks after the first beside its checking where it can
// (block_reader.h), and takes a read that fails, or comes short, in its
// turn: it ends where the walk that mends ends, on the same page, reading
// ahead or alone.
TEST_F(io_faults, a_look_reading_ahead_ends_where_the_mending_walk_ends) {
  const std::int64_t block = std::int64_t{256} * 1024;
  // Ten largest pages, every third wrong: three blocks and part of a fourth.
  std::string file;
  for (int i = 0; i < 10; ++i) file += i % 3 == 1 ? big_bad : big;
  const auto size = static_cast<std::int64_t>(file.size());
  const struct {
    const char* name;
    fd_faults set;
  } cases[] = {
      {"no fault", {}},
      {"a read failing in the second block", {.reads_fail_at = block + 100}},
      {"a read failing at the second block", {.reads_fail_at = block}},
      {"a read failing at the third block", {.reads_fail_at = 2 * block}},
      {"a read failing in the last page", {.reads_fail_at = size - 10}},
      {"reads of a few bytes at a time", {.read_chunk = 4093}},
      {"reads interrupted", {.reads_interrupted = 3}},
  };
  for (const auto& c : cases) {
    std::string mended_after;
    const std::string mended = walk_with_faults(file, c.set, &mended_after);
    for (const read_ahead_choice choice : {read_ahead_choice::always, read_ahead_choice::never}) {
      SCOPED_TRACE(std::string(c.name) + (choice == read_ahead_choice::always ? ", ahead" : ", alone"));
      choose_read_ahead(choice);
      std::string after;
      const std::string looked = walk_with_faults(file, c.set, &after, look);
      choose_read_ahead(read_ahead_choice::by_pace);
      // A read that fails ends both inside a page: no stream is cut short.
      const std::string read =
          c.set.reads_fail_at >= 0 ? file.substr(0, static_cast<std::size_t>(c.set.reads_fail_at)) : file;
      EXPECT_EQ(without_reasons(looked), without_reasons(as_looked(mended, read)));
      EXPECT_TRUE(after == file) << "a look wrote to the file";
    }
  }
}

TEST_F(io_faults, failed_writes_are_reported_and_the_walk_goes_on) {
  const std::string file = a_bad + b_bad + a;
  const std::string mended = a + b + a;
  // A write cut short and then refused is undone by writing the old bytes
  // back; when the system refuses that too, the first bytes of the new
  // checksum stay: the page is as wrong as it was, and nothing outside its
  // checksum bytes changes. (Undone for real: surroundings_test.)
  std::string half_mended = file;
  half_mended.replace(22, 2, a.substr(22, 2));

  const std::string all_failed = failed(1, a_bad, a) + failed(2, b_bad, b) + ok(3, a);
  const std::vector<access> descriptor = {access::descriptor};
  const std::vector<access> streams = {access::stream, access::reference_on_stream};
  const struct {
    const char* name;
    std::vector<access> ways;
    fd_faults on_descriptor;
    stream_faults on_stream;
    std::string expected;
    std::string after;
  } cases[] = {
      {"refused", every_access, {.writes_before_failing = 0}, {.writes_to_fail = -1}, all_failed, file},
      {"writing nothing", descriptor, {.writes_do_nothing = true}, {}, all_failed, file},
      {"cut short, then refused",
       descriptor,
       {.write_chunk = 2, .writes_before_failing = 1},
       {},
       failed(1, a_bad, a) + failed(2, b_bad, b) + ok(3, a),
       half_mended},
      {"the second refused",
       descriptor,
       {.writes_before_failing = 1},
       {},
       corrected(1, a_bad, a) + failed(2, b_bad, b) + ok(3, a),
       a + b_bad + a},
      {"one byte at a time",
       descriptor,
       {.write_chunk = 1},
       {},
       corrected(1, a_bad, a) + corrected(2, b_bad, b) + ok(3, a),
       mended},
      {"interrupted",
       descriptor,
       {.writes_interrupted = 2},
       {},
       corrected(1, a_bad, a) + corrected(2, b_bad, b) + ok(3, a),
       mended},
      {"the seek to the first checksum refused",
       streams,
       {},
       {.seeks_fail_at = 22},
       failed(1, a_bad, a) + corrected(2, b_bad, b) + ok(3, a),
       a_bad + b + a},
  };
  for (const auto& c : cases) {
    for (const access way : c.ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + name_of(way));
      std::string after;
      EXPECT_EQ(walk_with(way, file, c.on_descriptor, c.on_stream, &after), c.expected);
      EXPECT_TRUE(after == c.after) << "the file holds other bytes";
    }
  }
}

// The correction whose flush failed is reported, is not written later by the
// stream after all, and the walk goes on and mends the next wrong page.
TEST_F(io_faults, a_correction_whose_flush_fails_is_reported_and_the_walk_goes_on) {
  for (auto walk : {check_pages, reference_walk}) {
    // A stream without a descriptor whose writes fail once: with a buffered
    // stream the write of the checksum bytes succeeds and only the flush fails.
    memory_file f{.bytes = a_bad + b + b_bad, .writes_to_fail = 1};
    {
      const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(open_memory_file(f), std::fclose);
      ASSERT_TRUE(stream);
      ASSERT_EQ(std::setvbuf(stream.get(), nullptr, _IOFBF, 4096), 0);
      EXPECT_EQ(walk_stream(stream.get(), walk), failed(1, a_bad, a) + ok(2, b) + corrected(3, b_bad, b));
    }
    EXPECT_TRUE(f.bytes == a_bad + b + b) << "the file holds other bytes";
  }
}

// The kernel refuses to read this process's memory at address zero.
// brendlum-repair's walk, which holds its writes to the file's end: the
// look's lines and the repair's, each page's after its own.
bool repair_holding(std::FILE* file, std::FILE* out) {
  repair_hold hold;
  repair_request repair;
  repair.hold = &hold;
  walk_result walk = walk_pages(file, out, walk_mode::repair, {}, &repair);
  settle_held(&hold, walk.found);
  finish_held_repairs(file, out, {}, repair, &walk);
  return walk.wrote;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A repair writes only at the end of its walk: a read that fails ends the
// walk there, and the pages before it are written, none after; a write the
// system refuses is said so.
TEST_F(io_faults, a_repair_writes_what_it_read_before_a_failure_and_says_what_it_could_not) {
  // Stale: each page's sequence number changed after its checksum was made.
  const auto renumbered = [](std::string page) {
    page[18] = static_cast<char>(page[18] ^ 0x05);
    return page;
  };
  const std::string file = renumbered(a) + renumbered(b) + renumbered(a);
  const struct {
    const char* name;
    fd_faults faults;
    std::size_t written;
    std::size_t not_written;
    const char* ends;  // how the report ends, or null
    std::string after;
  } cases[] = {
      {"no fault", {}, 3, 0, nullptr, with_right_checksums(file)},
      {"a read failing in the second page",
       {.reads_fail_at = static_cast<std::int64_t>(a.size() + 28)},
       1,
       0,
       "... Page 2: Lesefehler! Rest der Datei nicht untersucht.\n",
       with_right_checksums(renumbered(a)) + file.substr(a.size())},
      {"the writes refused from the second on",
       {.writes_before_failing = 1},
       1,
       2,
       nullptr,
       with_right_checksums(renumbered(a)) + renumbered(b) + renumbered(a)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string after;
    const std::string out = walk_with_faults(file, c.faults, &after, repair_holding);
    EXPECT_EQ(count_of(out, " geschrieben\n"), c.written) << out;
    EXPECT_EQ(count_of(out, " nicht geschrieben, Datei unveraendert\n"), c.not_written) << out;
    if (c.ends != nullptr) {
      EXPECT_TRUE(out.ends_with(c.ends)) << out;
    }
    EXPECT_TRUE(after == c.after) << "the file holds other bytes";
  }
}

TEST_F(io_faults, proc_self_mem_cannot_be_read) {
  std::FILE* mem = std::fopen("/proc/self/mem", "rb+");
  if (mem == nullptr) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_EQ(walk_stream(mem, check_pages), read_error);
  std::fclose(mem);
}

}  // namespace
