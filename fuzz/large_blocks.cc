// SPDX-License-Identifier: MIT
// Large blocks kept for reuse instead of going back to the system, for the
// fuzz target's speed.
//
// The walk takes a buffer of some 320 KiB on every call, and the checks
// around it copy files of several hundred KiB. Under AddressSanitizer every
// block that large is mapped on new and unmapped on delete, which costs far
// more than walking a small file. Here a block of 64 KiB or more comes from
// malloc once, rounded up to a power of two, and is kept when deleted. The
// sanitizer still sees misuse of it:
//   - the part past the size asked for is poisoned, so an overrun is reported;
//   - a kept block is poisoned, so a use after delete is reported;
//   - a block handed out again is filled with 0xBE, as fresh heap memory is.

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t smallest_kept = std::size_t{64} * 1024;
constexpr int most_kept = 64;

struct kept_block {
  void* address;
  std::size_t capacity;
  bool in_use;
};

kept_block kept[most_kept];
int kept_count = 0;
std::mutex kept_mutex;

void* allocate(std::size_t size) {
  if (size >= smallest_kept) {
    std::size_t capacity = smallest_kept;
    while (capacity < size) capacity *= 2;
    const std::lock_guard lock(kept_mutex);
    for (int i = 0; i < kept_count; ++i) {
      kept_block& block = kept[i];
      if (!block.in_use && block.capacity == capacity) {
        block.in_use = true;
        ASAN_UNPOISON_MEMORY_REGION(block.address, size);
        std::memset(block.address, 0xBE, size);
        return block.address;
      }
    }
    if (kept_count < most_kept) {
      void* address = std::malloc(capacity);
      if (address == nullptr) return nullptr;
      kept[kept_count++] = {address, capacity, true};
      ASAN_POISON_MEMORY_REGION(static_cast<char*>(address) + size, capacity - size);
      return address;
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

void release(void* address) noexcept {
  if (address == nullptr) return;
  {
    const std::lock_guard lock(kept_mutex);
    for (int i = 0; i < kept_count; ++i) {
      kept_block& block = kept[i];
      if (block.address != address) continue;
      if (!block.in_use) {
        std::fputs("large_blocks: a block deleted twice\n", stderr);
        std::abort();
      }
      block.in_use = false;
      ASAN_POISON_MEMORY_REGION(address, block.capacity);
      return;
    }
  }
  std::free(address);
}

void* allocate_or_throw(std::size_t size) {
  void* address = allocate(size);
  if (address == nullptr) throw std::bad_alloc();
  return address;
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* address) noexcept { release(address); }
void operator delete[](void* address) noexcept { release(address); }
void operator delete(void* address, std::size_t) noexcept { release(address); }
void operator delete[](void* address, std::size_t) noexcept { release(address); }
void operator delete(void* address, const std::nothrow_t&) noexcept { release(address); }
void operator delete[](void* address, const std::nothrow_t&) noexcept { release(address); }
