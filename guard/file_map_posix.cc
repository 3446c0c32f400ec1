// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fault_catch.h"
#include "file_map.h"
#include "held_signals.h"
#include "swap_bytes.h"

namespace {

// One window of the file is mapped at a time, and kept for the writes that
// follow in it: a walk moves forward, so it maps each part of the file at
// most once. Where a window that large cannot be mapped (an address space
// limit), a smaller one is, and then the span alone.
constexpr std::int64_t window_sizes[] = {std::int64_t{16} << 20, std::int64_t{1} << 20};

struct window {
  int fd = -1;
  std::int64_t offset = 0;  // of base in the file, a multiple of the memory page size
  std::size_t size = 0;
  unsigned char* base = nullptr;
};
window current;

bool in_window(int fd, std::int64_t offset, std::size_t size) {
  return current.base != nullptr && current.fd == fd && offset >= current.offset &&
         offset + static_cast<std::int64_t>(size) <= current.offset + static_cast<std::int64_t>(current.size);
}

bool map_window(int fd, std::int64_t offset, std::size_t size) {
  if (in_window(fd, offset, size)) return true;
  unmap_file();
  const std::int64_t memory_page = sysconf(_SC_PAGESIZE);
  if (memory_page <= 0 || !watch_for_faults()) return false;
  const std::int64_t start = offset - offset % memory_page;
  const std::int64_t needed =
      (offset + static_cast<std::int64_t>(size) - start + memory_page - 1) / memory_page * memory_page;
  // Mapping past the end of the file is allowed; only touching those pages
  // faults, and the walk touches only pages the file held when it read them.
  for (const std::int64_t length : {std::max(window_sizes[0], needed), std::max(window_sizes[1], needed), needed}) {
    void* const base = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                            static_cast<off_t>(start));
    if (base == MAP_FAILED) continue;
    current = {fd, start, static_cast<std::size_t>(length), static_cast<unsigned char*>(base)};
    return true;
  }
  return false;
}

// The steps on the mapping, each a plain function, so that a fault that jumps
// out of one leaves nothing to clean up.

struct four_swap {
  unsigned char* at;
  const unsigned char* from;
  const unsigned char* to;
  swap_part part;
};

bool swap_part_of_four(const void* context) {
  const auto& s = *static_cast<const four_swap*>(context);
  return swap_part_bytes(s.at, s.part, s.from, s.to);
}

// Stores a byte's own value back, atomically: a write that changes nothing
// and loses no other program's write to the byte. (An atomic "or 0" would
// do the same, but a compiler may make a plain load of it.)
void store_own_value(unsigned char* byte) {
  unsigned char seen = __atomic_load_n(byte, __ATOMIC_RELAXED);
  while (!__atomic_compare_exchange_n(byte, &seen, seen, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
}

// Faults in, for writing, each memory page that the four bytes lie in. Then
// neither store of a swap in two parts can fault, or wait on the system,
// after the first.
bool ready_for_stores(const void* context) {
  unsigned char* const at = static_cast<const four_swap*>(context)->at;
  store_own_value(at);
  store_own_value(at + 3);
  return true;
}

// One byte: a compare-and-swap on it alone.
bool swap_one_byte(const void* context) {
  const auto& s = *static_cast<const four_swap*>(context);
  unsigned char expected = *s.from;
  return __atomic_compare_exchange_n(s.at, &expected, *s.to, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

four_stores swap_one(unsigned char* at, const unsigned char* from, const unsigned char* to) {
  begin_stores();
  const four_swap s{at, from, to, {}};
  bool same = false;
  const bool touched = touch_without_fault(swap_one_byte, &s, &same);
  end_stores();
  if (!touched) return four_stores::faulted;
  return same ? four_stores::done : four_stores::differ;
}

// The stores of one write, with the memory faulted in first and the signals
// that would end or stop the program held back.
four_stores swap_four(unsigned char* at, const unsigned char* from, const unsigned char* to) {
  begin_stores();
  const four_swap s{at, from, to, {}};
  bool ready = false;
  const four_stores result =
      touch_without_fault(ready_for_stores, &s, &ready) ? swap_four_in_parts(at, from, to) : four_stores::faulted;
  end_stores();
  return result;
}

// Whether the file still reaches past the end of `span`.
bool reaches_past(int fd, const read_span& span) {
  struct stat status {};
  return fstat(fd, &status) == 0 && status.st_size >= span.offset + static_cast<std::int64_t>(span.size);
}

}  // namespace

void prepare_mapped(int fd, std::int64_t from, const std::int64_t* offsets, std::size_t count) {
  if (count == 0 || !map_window(fd, from, static_cast<std::size_t>(offsets[0] + 4 - from))) return;
  const auto memory_page = static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
  const std::int64_t window_end = current.offset + static_cast<std::int64_t>(current.size);
  // Runs of memory pages, one call for each; the four bytes of a write may
  // reach into the page after their first.
  std::int64_t run_start = -1;
  std::int64_t run_end = -1;
  auto populate = [&] {
    if (run_start < 0) return;
    // Where the kernel has no such call, or a page cannot be had, each
    // write faults its page in itself.
    madvise(current.base + (run_start - current.offset), static_cast<std::size_t>(run_end - run_start),
            MADV_POPULATE_WRITE);
  };
  for (std::size_t i = 0; i < count && offsets[i] + 4 <= window_end; ++i) {
    const std::int64_t first = offsets[i] - offsets[i] % memory_page;
    const std::int64_t last = (offsets[i] + 3) - (offsets[i] + 3) % memory_page + memory_page;
    if (first > run_end) {
      populate();
      run_start = first;
    }
    run_end = std::max(run_end, last);
  }
  populate();
}

four_stores swap_four_in_parts(unsigned char* at, const unsigned char* from, const unsigned char* to) {
  const swap_plan plan = plan_swap(at);
  bool same = false;
  const four_swap first{at, from, to, plan.parts[0]};
  if (!touch_without_fault(swap_part_of_four, &first, &same)) return four_stores::faulted;
  if (!same) return four_stores::differ;
  if (plan.part_count == 1) return four_stores::done;
  const four_swap second{at, from, to, plan.parts[1]};
  const bool second_faulted = !touch_without_fault(swap_part_of_four, &second, &same);
  if (!second_faulted && same) return four_stores::done;
  const four_swap undo{at, to, from, plan.parts[0]};
  touch_without_fault(swap_part_of_four, &undo, &same);
  return second_faulted ? four_stores::faulted : four_stores::differ;
}

file_outcome swap_mapped(int fd, const read_span& span, std::size_t field, std::size_t size, const unsigned char* from,
                         const unsigned char* to) {
  if (!map_window(fd, span.offset, span.size)) return file_outcome::failed;
  unsigned char* const at = current.base + (span.offset - current.offset) + field;
  switch (size == 1 ? swap_one(at, from, to) : swap_four(at, from, to)) {
    case four_stores::done:
      return file_outcome::done;
    case four_stores::differ:
      return file_outcome::changed;
    case four_stores::faulted:
      break;
  }
  // A fault while the file still holds the span is the system's (no room
  // for the page); one where it no longer does, another program's cut.
  return reaches_past(fd, span) ? file_outcome::failed : file_outcome::changed;
}

void unmap_file() {
  if (current.base != nullptr) munmap(current.base, current.size);
  current = {};
}
