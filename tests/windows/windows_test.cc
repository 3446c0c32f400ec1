// SPDX-License-Identifier: MIT
// What the Windows build has of its own, run on Windows or under Wine: the
// checksum kernels as MinGW compiles them, the run-time choice among them,
// and the way a named file is opened (sharing).

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cpu_probe.h"
#include "crc.h"
#include "open_file.h"

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
  }
}

using crc_kernel = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

// Every kernel this CPU can run against the byte-at-a-time definition, over
// lengths across each kernel's block sizes, at many alignments within a
// 64-byte register, continuing registers that are not zero.
void kernels_agree_with_the_definition() {
  struct kernel {
    const char* name;
    crc_kernel update;
    bool available;
  };
  const kernel kernels[] = {
    {"slice16", crc_update_slice16, true},
    {"dispatched", crc_update, true},
#if BRENDLUM_X86_KERNELS
    {"pclmul", crc_update_pclmul, cpu_has_pclmul()},
    {"vpclmul", crc_update_vpclmul, cpu_has_vpclmul()},
#endif
  };
  std::mt19937 rng(7);
  std::vector<unsigned char> bytes(2048 + 64);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());

  for (const kernel& k : kernels) {
    if (!k.available) continue;
    int wrong = 0;
    for (std::size_t size = 0; size <= 2048; size += size < 300 ? 1 : 61) {
      for (std::size_t offset = 0; offset < 64; offset += size < 300 ? 13 : 1) {
        const unsigned char* data = bytes.data() + offset;
        const std::uint32_t start = static_cast<std::uint32_t>(size * 2654435761u);
        if (k.update(start, data, size) != crc_update_bytewise(start, data, size)) ++wrong;
      }
    }
    check(wrong == 0, std::string(k.name) + " kernel: " + std::to_string(wrong) + " wrong checksums");
  }
}

// The kernel in use is the fastest one the CPU and Windows allow, as the
// compiler's own CPU detection sees them.
void the_fastest_kernel_is_chosen() {
#if BRENDLUM_X86_KERNELS
  __builtin_cpu_init();
  const char* expected = "slice16";
  if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) expected = "pclmul";
  if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("pclmul")) {
    expected = "vpclmul";
  }
  std::printf("kernel in use: %s\n", crc_kernel_name());
  check(std::strcmp(crc_kernel_name(), expected) == 0,
        std::string("kernel in use is ") + crc_kernel_name() + ", not " + expected);
#endif
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct handle_closer {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using handle_ptr = std::unique_ptr<void, handle_closer>;

// A handle as another program might take it.
handle_ptr open_handle(const std::string& path, DWORD access, DWORD sharing) {
  const HANDLE handle =
      CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ptr(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// What another program gets when it opens `path`: 0 when it opens (and then
// closes it again), otherwise the error.
DWORD open_error(const std::string& path, DWORD access, DWORD sharing) {
  return open_handle(path, access, sharing) ? 0 : GetLastError();
}

std::string temp_dir() {
  char base[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof base, base);
  const std::string dir = std::string(base, n) + "brendlum_test_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

void write_file(const std::string& path, const std::string& bytes) {
  const file_ptr file(std::fopen(path.c_str(), "wb"));
  if (file) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The test's own command line names no file, so open_file goes by the
// narrow name here; opening by the wide command line is seen from outside.
std::FILE* open_named(const std::string& path) { return open_file(1, path.c_str()); }

// While the program holds a file, others may read it but not write it: no
// checksum is computed from bytes that change under the walk, and nobody
// cuts the file short meanwhile. Once it is closed, others may write again.
void others_may_read_a_held_file_but_not_write_it(const std::string& dir) {
  const std::string path = dir + "\\held.ogg";
  write_file(path, "OggS\r\n\x1A");
  {
    const file_ptr file(open_named(path));
    check(file != nullptr, "an existing file opens");
    if (!file) return;

    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    check(open_error(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) == 0,
          "another program can read it, sharing it for writing");
    check(open_error(path, GENERIC_WRITE, all) == ERROR_SHARING_VIOLATION, "another program cannot write it");
    check(open_error(path, DELETE, all) == ERROR_SHARING_VIOLATION, "another program cannot delete or rename it");

    // Binary: the bytes come as they are, with no line-break translation.
    char bytes[8] = {};
    check(std::fread(bytes, 1, 8, file.get()) == 7 && std::memcmp(bytes, "OggS\r\n\x1A", 7) == 0,
          "the stream reads the bytes untranslated");
  }
  check(open_error(path, GENERIC_WRITE, FILE_SHARE_READ) == 0, "once closed, another program can write it");
  DeleteFileA(path.c_str());
}

// A file that another program holds open for writing is not opened, even
// when that program lets others write it too; a file held for reading is.
void a_file_held_for_writing_is_not_opened(const std::string& dir) {
  const std::string path = dir + "\\written.ogg";
  write_file(path, "OggS");
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    const handle_ptr writer(open_handle(path, GENERIC_WRITE, all));
    check(file_ptr(open_named(path)) == nullptr, "a file held for writing is not opened");
  }
  {
    const handle_ptr reader(open_handle(path, GENERIC_READ, all));
    check(file_ptr(open_named(path)) != nullptr, "a file held for reading is opened");
  }
  DeleteFileA(path.c_str());
}

// A name that is no file to rewrite gives no stream, and nothing is created.
// (A read-only file is refused too, but not under Wine run as root.)
void what_cannot_be_rewritten_is_not_opened(const std::string& dir) {
  const std::string missing = dir + "\\missing.ogg";
  check(file_ptr(open_named(missing)) == nullptr && !exists(missing), "a missing file is neither opened nor created");
  check(file_ptr(open_named(dir)) == nullptr, "a directory is not opened");
}

}  // namespace

int main() {
  kernels_agree_with_the_definition();
  the_fastest_kernel_is_chosen();
  const std::string dir = temp_dir();
  others_may_read_a_held_file_but_not_write_it(dir);
  a_file_held_for_writing_is_not_opened(dir);
  what_cannot_be_rewritten_is_not_opened(dir);
  RemoveDirectoryA(dir.c_str());
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
