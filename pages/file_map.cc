// SPDX-License-Identifier: MIT
#include "file_map.h"

#if defined(__unix__) || defined(__APPLE__)

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fault_catch.h"
#include "held_signals.h"
#include "page_view.h"
#include "swap_bytes.h"

namespace {

// One window of the file is mapped at a time, and kept for the corrections
// that follow in it: a walk moves forward, so it maps each part of the file
// at most once. Where a window that large cannot be mapped (an address space
// limit), the page alone is.
constexpr std::int64_t window_size = std::int64_t{1} << 20;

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
  for (const std::int64_t length : {std::max(window_size, needed), needed}) {
    void* const base = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                            static_cast<off_t>(start));
    if (base == MAP_FAILED) continue;
    current = {fd, start, static_cast<std::size_t>(length), static_cast<unsigned char*>(base)};
    watch_window(current.base, current.size);
    return true;
  }
  return false;
}

// The steps on the mapped page, each a plain function, so that a fault that
// jumps out of one leaves nothing to clean up.

struct page_look {
  const unsigned char* mapped;  // the page in the window
  const unsigned char* page;    // as read, its old checksum included
  std::size_t page_size;
  const unsigned char* crc;  // the checksum the mapped page should carry
};

bool holds_page(const void* context) {
  const auto& s = *static_cast<const page_look*>(context);
  return std::memcmp(s.mapped, s.page, page_crc_offset) == 0 &&
         std::memcmp(s.mapped + page_crc_offset, s.crc, 4) == 0 &&
         std::memcmp(s.mapped + page_crc_offset + 4, s.page + page_crc_offset + 4, s.page_size - page_crc_offset - 4) ==
             0;
}

struct crc_swap {
  unsigned char* crc;
  const unsigned char* from;
  const unsigned char* to;
  swap_part part;
};

bool swap_part_of_crc(const void* context) {
  const auto& s = *static_cast<const crc_swap*>(context);
  return swap_part_bytes(s.crc, s.part, s.from, s.to);
}

// Faults in, for writing, each memory page that the four checksum bytes lie
// in, by an atomic store of a byte's own value, which loses no other
// program's write to it. Then neither store of a swap in two parts can
// fault, or wait on the system, after the first.
bool ready_for_stores(const void* context) {
  unsigned char* const crc = static_cast<const crc_swap*>(context)->crc;
  __atomic_fetch_or(crc, static_cast<unsigned char>(0), __ATOMIC_RELAXED);
  __atomic_fetch_or(crc + 3, static_cast<unsigned char>(0), __ATOMIC_RELAXED);
  return true;
}

// The stores of one correction, with the memory faulted in first and the
// signals that would end or stop the program held back.
crc_stores swap_crc(unsigned char* crc, const unsigned char* from, const unsigned char* to) {
  begin_stores();
  const crc_swap s{crc, from, to, {}};
  bool ready = false;
  const crc_stores result =
      touch_without_fault(ready_for_stores, &s, &ready) ? swap_crc_in_parts(crc, from, to) : crc_stores::faulted;
  end_stores();
  return result;
}

// Whether the file still reaches past the page at `offset`.
bool holds_whole_page(int fd, std::int64_t offset, std::size_t page_size) {
  struct stat status {};
  return fstat(fd, &status) == 0 && status.st_size >= offset + static_cast<std::int64_t>(page_size);
}

}  // namespace

crc_stores swap_crc_in_parts(unsigned char* crc, const unsigned char* from, const unsigned char* to) {
  const swap_plan plan = plan_swap(crc);
  bool same = false;
  const crc_swap first{crc, from, to, plan.parts[0]};
  if (!touch_without_fault(swap_part_of_crc, &first, &same)) return crc_stores::faulted;
  if (!same) return crc_stores::differ;
  if (plan.part_count == 1) return crc_stores::done;
  const crc_swap second{crc, from, to, plan.parts[1]};
  const bool second_faulted = !touch_without_fault(swap_part_of_crc, &second, &same);
  if (!second_faulted && same) return crc_stores::done;
  const crc_swap undo{crc, to, from, plan.parts[0]};
  touch_without_fault(swap_part_of_crc, &undo, &same);
  return second_faulted ? crc_stores::faulted : crc_stores::differ;
}

mapped_result correct_mapped(int fd, std::int64_t offset, const unsigned char* page, std::size_t page_size,
                             const unsigned char* right) {
  if (!map_window(fd, offset, page_size)) return mapped_result::unmappable;
  const unsigned char* const old = page + page_crc_offset;
  unsigned char* const mapped = current.base + (offset - current.offset);
  const auto faulted = [&](mapped_result otherwise) {
    return holds_whole_page(fd, offset, page_size) ? otherwise : mapped_result::changed;
  };

  bool same = false;
  const page_look before{mapped, page, page_size, old};
  if (!touch_without_fault(holds_page, &before, &same)) return faulted(mapped_result::unreadable);
  if (!same) return mapped_result::changed;
  switch (swap_crc(mapped + page_crc_offset, old, right)) {
    case crc_stores::faulted:
      return faulted(mapped_result::failed);
    case crc_stores::differ:
      return mapped_result::changed;
    case crc_stores::done:
      break;
  }
  // Another program may have written the rest of the page between the first
  // comparison and the swap, leaving the old checksum's bytes as they were.
  const page_look after{mapped, page, page_size, right};
  if (touch_without_fault(holds_page, &after, &same) && same) return mapped_result::written;
  swap_crc(mapped + page_crc_offset, right, old);
  return mapped_result::changed;
}

void unmap_file() {
  if (current.base != nullptr) munmap(current.base, current.size);
  current = {};
  watch_window(nullptr, 0);
}

#else

mapped_result correct_mapped(int /*fd*/, std::int64_t /*offset*/, const unsigned char* /*page*/,
                             std::size_t /*page_size*/, const unsigned char* /*right*/) {
  return mapped_result::unmappable;
}

void unmap_file() {}

crc_stores swap_crc_in_parts(unsigned char* /*crc*/, const unsigned char* /*from*/, const unsigned char* /*to*/) {
  return crc_stores::faulted;
}

#endif
