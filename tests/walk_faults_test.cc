// The walk when the file fails it: reads that fail, corrections that cannot
// be written. Faults are injected through a stream whose reads, seeks and
// writes fail where the test says.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "check_pages.h"
#include "files.h"
#include "ogg_pages.h"
#include "reference_walk.h"

namespace {

struct faulty_file {
  std::string bytes;
  std::size_t position = 0;
  std::size_t reads_fail_at = std::string::npos;  // reads get the bytes before this, then fail
  bool writes_fail = false;
  std::size_t seeks_fail_at = std::string::npos;  // seeking to this offset fails
};

ssize_t faulty_read(void* cookie, char* buf, std::size_t size) {
  auto* f = static_cast<faulty_file*>(cookie);
  const std::size_t limit = std::min(f->bytes.size(), f->reads_fail_at);
  if (f->position >= limit) return f->position >= f->reads_fail_at ? -1 : 0;
  const std::size_t n = std::min(size, limit - f->position);
  std::memcpy(buf, f->bytes.data() + f->position, n);
  f->position += n;
  return static_cast<ssize_t>(n);
}

ssize_t faulty_write(void* cookie, const char* buf, std::size_t size) {
  auto* f = static_cast<faulty_file*>(cookie);
  if (f->writes_fail) return -1;
  if (f->position + size > f->bytes.size()) f->bytes.resize(f->position + size);
  std::memcpy(f->bytes.data() + f->position, buf, size);
  f->position += size;
  return static_cast<ssize_t>(size);
}

int faulty_seek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<faulty_file*>(cookie);
  const off64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off64_t>(f->position)
                                            : static_cast<off64_t>(f->bytes.size());
  const off64_t target = base + *offset;
  if (target < 0 || static_cast<std::size_t>(target) == f->seeks_fail_at) return -1;
  f->position = static_cast<std::size_t>(target);
  *offset = target;
  return 0;
}

// What a walk prints over the file, which it may change.
std::string walk_faulty(faulty_file& f, void (*walk)(std::FILE*, std::FILE*)) {
  std::FILE* stream = fopencookie(&f, "rb+", {faulty_read, faulty_write, faulty_seek, nullptr});
  // Unbuffered, so that every seek and write reaches the file when it is made.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  std::string out = walk_stream(stream, walk);
  std::fclose(stream);
  return out;
}

const std::string read_error = "Lesefehler! Rest der Datei nicht untersucht.\n";

TEST(walk_faults, failed_reads_end_the_walk) {
  const std::string a = make_page({200, 30}, 1, 0, 1);
  const std::string b = make_page({255, 255, 255, 9}, 1, 1, 2);
  const std::string b_bad = spoil_checksum(b);
  const std::string ok_a = "... Page 1: chksum=" + hex8(stored_crc(a)) + " OK\n";
  const struct {
    const char* name;
    std::size_t fail_at;
    std::string expected;
  } cases[] = {
      {"at the first byte", 0, read_error},
      {"within the first five bytes", 3, read_error},
      {"in the first header", 10, "... Page 1: " + read_error},
      {"between pages", a.size(), ok_a + read_error},
      {"in a segment table", a.size() + 28, ok_a + "... Page 2: " + read_error},
      {"in a body", a.size() + b.size() - 1, ok_a + "... Page 2: " + read_error},
  };
  for (const auto& c : cases) {
    for (auto walk : {check_pages, reference_walk}) {
      faulty_file f{a + b_bad + a, 0, c.fail_at};
      EXPECT_EQ(walk_faulty(f, walk), c.expected) << c.name;
      EXPECT_EQ(f.bytes, a + b_bad + a) << c.name << ": nothing may be written";
    }
  }
}

TEST(walk_faults, failed_corrections_are_reported_and_the_walk_goes_on) {
  const std::string a = make_page({200, 30}, 1, 0, 1);
  const std::string b = make_page({255, 9}, 1, 1, 2);
  const std::string a_bad = spoil_checksum(a, 1);
  const std::string b_bad = spoil_checksum(b, 2);
  const std::string expected = "... Page 1: chksum=" + hex8(stored_crc(a_bad)) + " falsch, Korrektur auf " +
                               hex8(stored_crc(a)) + " fehlgeschlagen!\n" +
                               "... Page 2: chksum=" + hex8(stored_crc(b_bad)) + " corrected to " +
                               hex8(stored_crc(b)) + "\n";
  for (auto walk : {check_pages, reference_walk}) {
    faulty_file refuses_writes{a_bad + b, 0, std::string::npos, true};
    const std::string out = walk_faulty(refuses_writes, walk);
    EXPECT_NE(out.find("fehlgeschlagen!\n... Page 2: chksum=" + hex8(stored_crc(b)) + " OK\n"), std::string::npos)
        << out;
    EXPECT_EQ(refuses_writes.bytes, a_bad + b);

    faulty_file refuses_seek{a_bad + b_bad, 0, std::string::npos, false, 22};
    EXPECT_EQ(walk_faulty(refuses_seek, walk), expected);
    EXPECT_EQ(refuses_seek.bytes, a_bad + b);
  }
}

// The kernel refuses to read this process's memory at address zero.
TEST(walk_faults, proc_self_mem_cannot_be_read) {
  std::FILE* mem = std::fopen("/proc/self/mem", "rb+");
  if (mem == nullptr) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_EQ(walk_stream(mem, check_pages), read_error);
  std::fclose(mem);
}

}  // namespace
