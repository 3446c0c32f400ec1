// SPDX-License-Identifier: MIT
// libFuzzer target: walks the fuzzer's bytes as a file and checks what the
// walk promises, beyond not crashing:
//   - the file keeps its size, and only bytes 22 to 25 of whole pages change;
//   - afterwards every whole page carries its right checksum, and a second
//     walk reports each of them OK, writes nothing and stops where the first
//     one stopped;
//   - the walk prints and writes exactly what the plain reference walk does,
//     on a file (pread and pwrite) and on a stream without a descriptor
//     (seek, read, write and flush);
//   - a walk that only looks (brendlum-check's) writes nothing and prints
//     the same lines but those of right pages, with "falsch, richtig waere"
//     for "corrected to", and then the streams without their last page, on
//     both.
//
// An input that begins with '@' and two bytes d (little-endian) is walked
// behind whole pages of right checksums that end d bytes before 256 KiB, the
// size of the walk's read blocks, so that its pages meet the block boundary.
// Any other input is the file as it is.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check_pages.h"
#include "expected_lines.h"
#include "memory_stream.h"
#include "ogg_pages.h"
#include "reference_walk.h"

namespace {

using walk_function = bool (*)(std::FILE*, std::FILE*);

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_walk: %s\n", what);
  std::abort();
}

void expect(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Whole pages of right checksums, `size` bytes in all (at least 2 x 27).
std::string filler_pages(std::size_t size) {
  constexpr std::size_t largest = 65307;
  std::string pages;
  while (size > 0) {
    // Leave at least one smallest page's worth for the last one.
    const std::size_t take = size <= largest ? size : size - largest < 27 ? size - 27 : largest;
    pages += page_of_size(take);
    size -= take;
  }
  return pages;
}

// What `walk` prints over `file`, which it leaves open.
std::string output_of(std::FILE* file, walk_function walk) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  expect(out != nullptr, "open_memstream failed");
  walk(file, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

struct walked {
  std::string output;
  std::string file;
};

// The walk over a real file in memory, read and written through its
// descriptor.
// With `held_open`, another open of the file keeps the walk from a lease,
// so that it corrects through a mapping.
walked walk_file(const std::string& content, walk_function walk, bool held_open = false) {
  const int fd = memfd_create("fuzz_walk", 0);
  expect(fd >= 0, "memfd_create failed");
  expect(pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()), "cannot fill the file");
  const int holder = held_open ? open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY) : -1;
  expect(!held_open || holder >= 0, "cannot open the file a second time");
  std::FILE* file = fdopen(fd, "rb+");
  expect(file != nullptr, "fdopen failed");
  walked result{output_of(file, walk), {}};
  if (holder >= 0) close(holder);

  struct stat st {};
  expect(fstat(fd, &st) == 0, "fstat failed");
  result.file.resize(static_cast<std::size_t>(st.st_size));
  expect(pread(fd, result.file.data(), result.file.size(), 0) == st.st_size, "cannot read the file back");
  std::fclose(file);
  return result;
}

// The walk over a file held in a string, behind a stream that has no
// descriptor.
walked walk_stream(const std::string& content, walk_function walk) {
  memory_file f{.bytes = content};
  std::FILE* file = open_memory_file(f);
  expect(file != nullptr, "fopencookie failed");
  std::string output = output_of(file, walk);
  std::fclose(file);
  return {output, f.bytes};
}

bool look(std::FILE* file, std::FILE* out) { return walk_pages(file, out, walk_mode::look).wrote; }

// The lines a walk over the mended file prints: each correction "chksum=X
// corrected to Y" becomes "chksum=Y OK"; everything else stays.
std::string as_mended(const std::string& output) {
  static const std::string corrected_to = " corrected to ";
  std::string text;
  std::size_t from = 0;
  for (std::size_t at; (at = output.find(corrected_to, from)) != std::string::npos;) {
    expect(at >= 8 && output.size() - at >= corrected_to.size() + 8, "malformed correction line");
    text.append(output, from, at - 8 - from);
    text.append(output, at + corrected_to.size(), 8);
    text += " OK";
    from = at + corrected_to.size() + 8;
  }
  text.append(output, from);
  return text;
}

void check_walk(const std::string& file) {
  const walked first = walk_file(file, check_pages);

  // Only the checksum bytes of whole pages may change, and the size not at all.
  expect(first.file.size() == file.size(), "the walk changed the file's size");
  const std::vector<page_span> pages = pages_mended(file);
  std::size_t from = 0;
  for (const page_span& page : pages) {
    expect(file.compare(from, page.start + 22 - from, first.file, from, page.start + 22 - from) == 0,
           "the walk wrote outside the checksum bytes of whole pages");
    from = page.start + 26;
  }
  expect(file.compare(from, std::string::npos, first.file, from, std::string::npos) == 0,
         "the walk wrote behind the last whole page");

  // Every whole page now carries its right checksum, and each got a line.
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = first.output.find("chksum=", at)) != std::string::npos; ++at) ++lines;
  expect(lines == pages.size(), "not one checksum line for each whole page");
  for (const page_span& page : pages)
    expect(stored_crc(first.file, page.start) == right_crc(first.file, page.start, page.size),
           "a whole page was left with a wrong checksum");

  const walked second = walk_file(first.file, check_pages);
  expect(second.file == first.file, "the second walk wrote to the file");
  expect(second.output == as_mended(first.output),
         "the second walk does not report every page OK where the first stopped");

  const walked reference = walk_file(file, reference_walk);
  expect(reference.output == first.output, "the walk prints other lines than the reference walk");
  expect(reference.file == first.file, "the walk leaves other bytes than the reference walk");

  const walked held = walk_file(file, check_pages, true);
  expect(held.output == first.output, "the walk prints other lines without a lease");
  expect(held.file == first.file, "the walk leaves other bytes without a lease");

  const walked stream = walk_stream(file, check_pages);
  expect(stream.output == first.output, "the walk prints other lines on a stream without a descriptor");
  expect(stream.file == first.file, "the walk leaves other bytes on a stream without a descriptor");

  // A file that begins with an ID3 tag the look passes over, to pages the
  // mending walk never reaches; the reasons it gives are the algebra's,
  // tested on their own.
  const bool tagged = file.compare(0, 3, "ID3") == 0;
  for (const walked& looked : {walk_file(file, look), walk_stream(file, look)}) {
    expect(looked.file == file, "a look wrote to the file");
    expect(tagged || looks_as(without_reasons(looked.output), without_reasons(as_looked(first.output, file))),
           "a look takes another way than the walk that mends");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (size >= 3 && bytes[0] == '@') {
    constexpr std::size_t block_size = std::size_t{256} * 1024;
    const std::size_t distance = static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8;
    static std::size_t cached_distance = ~std::size_t{0};
    static std::string filler;
    if (distance != cached_distance) {
      filler = filler_pages(block_size - distance);
      cached_distance = distance;
    }
    check_walk(filler + std::string(bytes + 3, size - 3));
  } else {
    check_walk(std::string(bytes, size));
  }
  return 0;
}
