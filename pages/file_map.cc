// SPDX-License-Identifier: MIT
#include "file_map.h"

#if defined(__unix__) || defined(__APPLE__)

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include "page_view.h"
#include "swap_bytes.h"

#if defined(__s390x__)
#define BRENDLUM_ON_S390X 1
#else
#define BRENDLUM_ON_S390X 0
#endif

namespace {

// One window of the file is mapped at a time, and kept for the corrections
// that follow in it: a walk moves forward, so it maps each part of the file
// at most once.
constexpr std::int64_t window_size = std::int64_t{1} << 20;

struct window {
  int fd = -1;
  std::int64_t offset = 0;  // of base in the file, a multiple of the memory page size
  std::size_t size = 0;
  unsigned char* base = nullptr;
};
window current;

// What the SIGBUS handler needs: a fault inside the window while the walk
// touches it jumps back to `fault_jump`; any other fault ends the program as
// it would have without this handler.
unsigned char* volatile fault_base = nullptr;
volatile std::size_t fault_size = 0;
volatile std::sig_atomic_t touching = 0;
sigjmp_buf fault_jump;
struct sigaction previous_bus_action {};
bool handler_installed = false;

void on_bus_error(int signal, siginfo_t* info, void* /*context*/) {
  auto* const address = static_cast<unsigned char*>(info->si_addr);
  // On s390x the kernel tells the faulting address only to its page, and
  // qemu-user not at all; while the walk touches the window it accesses no
  // other memory that could fault.
  constexpr bool address_told = !BRENDLUM_ON_S390X;
  const bool in_window = !address_told || (address >= fault_base && address < fault_base + fault_size);
  if (touching != 0 && in_window) siglongjmp(fault_jump, 1);
  // Not the walk's: the faulting instruction runs again under the action
  // the program had before.
  sigaction(signal, &previous_bus_action, nullptr);
}

bool install_handler() {
  if (handler_installed) return true;
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  sigemptyset(&action.sa_mask);
  // Not blocked while it runs, so that nothing is left blocked after the jump.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  handler_installed = sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  return handler_installed;
}

bool map_window(int fd, std::int64_t offset, std::size_t size) {
  if (current.base != nullptr && current.fd == fd && offset >= current.offset &&
      offset + static_cast<std::int64_t>(size) <= current.offset + static_cast<std::int64_t>(current.size))
    return true;
  unmap_file();
  const std::int64_t memory_page = sysconf(_SC_PAGESIZE);
  if (memory_page <= 0 || !install_handler()) return false;
  const std::int64_t start = offset - offset % memory_page;
  std::int64_t length = offset + static_cast<std::int64_t>(size) - start;
  length = std::max(window_size, (length + memory_page - 1) / memory_page * memory_page);
  // Mapping past the end of the file is allowed; only touching those pages
  // faults, and the walk touches only pages the file held when it read them.
  void* const base = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                          static_cast<off_t>(start));
  if (base == MAP_FAILED) return false;
  current = {fd, start, static_cast<std::size_t>(length), static_cast<unsigned char*>(base)};
  fault_base = current.base;
  fault_size = current.size;
  return true;
}

// One step on the mapped page. Plain functions, so that a jump out of them
// leaves nothing to clean up.
struct step {
  unsigned char* mapped;      // the page in the window
  const unsigned char* page;  // as read, its old checksum included
  std::size_t page_size;
  const unsigned char* crc;  // the checksum the mapped page should carry
  const unsigned char* from;
  const unsigned char* to;
};

bool holds_page(const step& s) {
  return std::memcmp(s.mapped, s.page, page_crc_offset) == 0 &&
         std::memcmp(s.mapped + page_crc_offset, s.crc, 4) == 0 &&
         std::memcmp(s.mapped + page_crc_offset + 4, s.page + page_crc_offset + 4, s.page_size - page_crc_offset - 4) ==
             0;
}

bool swap_crc(const step& s) { return swap_four_bytes(s.mapped + page_crc_offset, s.from, s.to); }

// Runs `touch` on the window. False when it faulted; *result is its result
// otherwise.
bool touched(bool (*touch)(const step&), const step& s, bool* result) {
  if (sigsetjmp(fault_jump, 0) != 0) {
    touching = 0;
    return false;
  }
  touching = 1;
  *result = touch(s);
  touching = 0;
  return true;
}

// Whether the file still reaches past the page at `offset`.
bool holds_whole_page(int fd, std::int64_t offset, std::size_t page_size) {
  struct stat status {};
  return fstat(fd, &status) == 0 && status.st_size >= offset + static_cast<std::int64_t>(page_size);
}

}  // namespace

mapped_result correct_mapped(int fd, std::int64_t offset, const unsigned char* page, std::size_t page_size,
                             const unsigned char* right) {
  if (!map_window(fd, offset, page_size)) return mapped_result::unmappable;
  const unsigned char* const old = page + page_crc_offset;
  unsigned char* const mapped = current.base + (offset - current.offset);
  bool ok = false;
  const auto faulted = [&](mapped_result otherwise) {
    return holds_whole_page(fd, offset, page_size) ? otherwise : mapped_result::changed;
  };

  if (!touched(holds_page, {mapped, page, page_size, old, nullptr, nullptr}, &ok))
    return faulted(mapped_result::unreadable);
  if (!ok) return mapped_result::changed;
  if (!touched(swap_crc, {mapped, page, page_size, nullptr, old, right}, &ok)) return faulted(mapped_result::failed);
  if (!ok) return mapped_result::changed;
  // Another program may have written the rest of the page between the first
  // comparison and the swap, leaving the old checksum's bytes as they were.
  if (touched(holds_page, {mapped, page, page_size, right, nullptr, nullptr}, &ok) && ok) return mapped_result::written;
  touched(swap_crc, {mapped, page, page_size, nullptr, right, old}, &ok);
  return mapped_result::changed;
}

void unmap_file() {
  if (current.base != nullptr) munmap(current.base, current.size);
  current = {};
  fault_base = nullptr;
  fault_size = 0;
}

#else

mapped_result correct_mapped(int /*fd*/, std::int64_t /*offset*/, const unsigned char* /*page*/,
                             std::size_t /*page_size*/, const unsigned char* /*right*/) {
  return mapped_result::unmappable;
}

void unmap_file() {}

#endif
